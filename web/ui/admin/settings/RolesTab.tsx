import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { serverApi } from '../../../core/api';
import { useI18n } from '../../../core/i18n';
import { canEditRole, canManageRoles, type Permission } from '../../../core/servers/permissions';
import { readRole, type Role } from '../../../core/servers/records';
import { useServerStore } from '../../../core/servers/serverStore';
import { success } from '../../../core/toast/toastStore';
import { usePointerDrag } from '../../../widgets/usePointerDrag';
import { attempt, reloadStructure } from '../adminActions';
import { SectionHead, Switch, useHierarchy } from '../adminParts';
import {
  canGrantPermission,
  lowestAllowedSlot,
  moveRole,
  PERMISSION_GROUPS,
  permissionKey,
  ROLE_COLOR_FALLBACK,
  ROLE_COLOR_PRESETS,
  ROLE_NAME_MAX,
  roleEditability,
  rolesForList,
} from './roleRules';
import { Field } from '../../../widgets/Field';

const NONE: Role[] = [];

/** The roles list (ordered by dragging or Alt+arrows) and the editor of the selected role. */
export function RolesTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const roles = useServerStore((state) => state.roles[serverId] ?? NONE);
  const context = useHierarchy(serverId);
  const listed = useMemo(() => rolesForList(roles), [roles]);
  const custom = useMemo(() => listed.filter((role) => !role.isSystemDefault), [listed]);
  const lowest = lowestAllowedSlot(context, custom);
  const [selectedId, setSelectedId] = useState<string | null>(listed[0]?.id ?? null);
  const [creating, setCreating] = useState(false);
  const [reordering, setReordering] = useState(false);
  const [drag, setDrag] = useState<{ roleId: string; slot: number | null } | null>(null);
  const listRef = useRef<HTMLUListElement>(null);

  // The first role is selected when the selection disappears.
  useEffect(() => {
    if (!listed.some((role) => role.id === selectedId)) setSelectedId(listed[0]?.id ?? null);
  }, [listed, selectedId]);

  const reorder = async (ids: string[]) => {
    setReordering(true);
    const done = await attempt(() => serverApi.reorderRoles(serverId, ids), 'serverSettings.roleReorderFailed');
    await reloadStructure(serverId);
    setReordering(false);
    if (done) success(t('serverSettings.roles.reorderSuccess'));
  };

  const dropAt = (from: number, slot: number | null) => {
    if (slot === null || reordering) return;
    const next = moveRole(
      custom.map((role) => role.id),
      from,
      slot,
      lowest,
    );
    if (next) void reorder(next);
  };

  // The slot of a drag is the half of the row under the pointer.
  const slotAt = (x: number, y: number): number | null => {
    const element = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-role-index]');
    if (!element || !listRef.current?.contains(element)) return null;
    const index = Number(element.dataset.roleIndex);
    const box = element.getBoundingClientRect();
    const slot = y < box.top + box.height / 2 ? index : index + 1;
    return slot >= lowest && slot <= custom.length ? slot : null;
  };

  const pointer = usePointerDrag<{ roleId: string; from: number }>({
    onMove: ({ roleId }, at) => setDrag({ roleId, slot: slotAt(at.x, at.y) }),
    onDrop: ({ from }, at) => dropAt(from, slotAt(at.x, at.y)),
    onEnd: () => setDrag(null),
  });

  const onPointerDown = (e: ReactPointerEvent, role: Role, index: number) => {
    if (e.button !== 0 || role.isSystemDefault || reordering || !canEditRole(context, role)) return;
    pointer.press({ roleId: role.id, from: index }, e);
  };

  const onKeyDown = (e: KeyboardEvent, role: Role, index: number) => {
    if (!e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') || role.isSystemDefault || !canEditRole(context, role)) return;
    e.preventDefault();
    dropAt(index, e.key === 'ArrowUp' ? index - 1 : index + 2);
  };

  const create = async () => {
    setCreating(true);
    const made = await attempt(async () => readRole(await serverApi.createRole<unknown>(serverId)), 'serverSettings.roleCreateFailed');
    if (made) await reloadStructure(serverId);
    setCreating(false);
    if (!made) return;
    if (made.value) setSelectedId(made.value.id);
    success(t('serverSettings.roles.createSuccess'));
  };

  const selected = listed.find((role) => role.id === selectedId) ?? null;
  return (
    <div className="settings-tab roles-tab">
      <aside className="card roles-side">
        <div className="roles-side-head">
          <h4>{t('serverSettings.roles.sidebarTitle')}</h4>
          <button
            type="button"
            className="icon-button"
            aria-label={t('serverSettings.roles.createAria')}
            disabled={!canManageRoles(context) || creating}
            onClick={() => void create()}
          >
            <span aria-hidden="true">+</span>
          </button>
        </div>
        <ul ref={listRef} className={drag ? 'roles-list is-dragging' : 'roles-list'} aria-label={t('serverSettings.roles.sidebarTitle')}>
          {listed.map((role, index) => {
            const movable = !role.isSystemDefault && canEditRole(context, role);
            const classes = [
              'role-item',
              role.id === selectedId ? 'is-selected' : '',
              drag?.roleId === role.id ? 'is-dragged' : '',
              drag && drag.slot === index ? 'is-drop-before' : '',
              drag && drag.slot === index + 1 && index === custom.length - 1 ? 'is-drop-after' : '',
            ]
              .filter(Boolean)
              .join(' ');
            return (
              <li key={role.id} data-role-index={role.isSystemDefault ? undefined : index}>
                <button
                  type="button"
                  className={classes}
                  aria-pressed={role.id === selectedId}
                  aria-keyshortcuts={movable ? 'Alt+ArrowUp Alt+ArrowDown' : undefined}
                  data-role-id={role.id}
                  onPointerDown={(e) => onPointerDown(e, role, index)}
                  onKeyDown={(e) => onKeyDown(e, role, index)}
                  onClick={() => {
                    if (pointer.clickEndsDrag()) return;
                    setSelectedId(role.id);
                  }}
                >
                  <span className="role-swatch" style={{ background: role.colorHex ?? ROLE_COLOR_FALLBACK }} aria-hidden="true" />
                  <span className="role-name">{role.isSystemDefault ? '@everyone' : role.name}</span>
                  {role.isSystemDefault ? <span className="pill admin-chip">{t('serverSettings.roles.systemChip')}</span> : null}
                </button>
              </li>
            );
          })}
        </ul>
      </aside>
      {selected ? (
        <RoleEditor key={selected.id} serverId={serverId} role={selected} />
      ) : (
        <p className="muted">{t('serverSettings.roles.empty')}</p>
      )}
    </div>
  );
}

function RoleEditor({ serverId, role }: { serverId: string; role: Role }) {
  const { t } = useI18n();
  const nameId = useId();
  const colorId = useId();
  const context = useHierarchy(serverId);
  const { any: editable, identity, deletable } = roleEditability(context, role);
  const [name, setName] = useState(role.name);
  const [color, setColor] = useState<string | null>(role.colorHex);
  const [permissions, setPermissions] = useState<Permission[]>(role.permissions);
  const [displaySeparately, setDisplaySeparately] = useState(role.displaySeparately);
  const [mentionable, setMentionable] = useState(role.mentionable);
  const [busy, setBusy] = useState<'save' | 'delete' | null>(null);

  const toggle = (permission: Permission, on: boolean) =>
    setPermissions((list) =>
      on ? [...list.filter((entry) => entry !== permission), permission] : list.filter((entry) => entry !== permission),
    );

  const save = async () => {
    setBusy('save');
    const changes = role.isSystemDefault
      ? { permissions }
      : { name: name.trim() || role.name, colorHex: color, permissions, displaySeparately, mentionable };
    const done = await attempt(
      async () => readRole(await serverApi.updateRole<unknown>(serverId, role.id, changes)),
      'serverSettings.roleUpdateFailed',
    );
    if (done?.value) {
      const store = useServerStore.getState();
      const updated = done.value;
      store.setRoles(
        serverId,
        (store.roles[serverId] ?? []).map((entry) => (entry.id === updated.id ? updated : entry)),
      );
    }
    setBusy(null);
    if (!done) return;
    success(t('serverSettings.roles.updateSuccess'));
    void reloadStructure(serverId);
  };

  const remove = async () => {
    if (!window.confirm(t('serverSettings.roles.deleteConfirm', { name: role.name }))) return;
    setBusy('delete');
    const done = await attempt(() => serverApi.deleteRole(serverId, role.id), 'serverSettings.roleDeleteFailed');
    setBusy(null);
    if (!done) return;
    success(t('serverSettings.roles.deleteSuccess'));
    void reloadStructure(serverId);
  };

  const locked = !editable || busy !== null;
  const canEditIdentity = identity && busy === null;
  return (
    <div className="role-editor">
      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.roles.identityTitle')}
          body={t('serverSettings.roles.identityBody')}
          chip={t(role.isSystemDefault ? 'serverSettings.roles.defaultChip' : 'serverSettings.roles.customChip')}
        />
        <Field label={t('serverSettings.roles.nameLabel')} htmlFor={nameId}>
          <input
            id={nameId}
            className="input"
            maxLength={ROLE_NAME_MAX}
            value={role.isSystemDefault ? '@everyone' : name}
            disabled={!canEditIdentity}
            onChange={(e) => setName(e.target.value)}
          />
        </Field>
        <Field label={t('serverSettings.roles.colorLabel')} htmlFor={colorId}>
          <div className="admin-actions role-colors">
            <input
              id={colorId}
              type="color"
              className="role-color-input"
              value={(color ?? ROLE_COLOR_FALLBACK).toLowerCase()}
              disabled={!canEditIdentity}
              onChange={(e) => setColor(e.target.value.toUpperCase())}
            />
            <button type="button" className="btn btn-ghost" disabled={!canEditIdentity || color === null} onClick={() => setColor(null)}>
              {t('serverSettings.roles.clearColor')}
            </button>
            {ROLE_COLOR_PRESETS.map((preset) => (
              <button
                key={preset}
                type="button"
                className={color === preset ? 'role-preset is-active' : 'role-preset'}
                style={{ background: preset }}
                aria-label={preset}
                aria-pressed={color === preset}
                disabled={!canEditIdentity}
                onClick={() => setColor(preset)}
              />
            ))}
          </div>
        </Field>
      </div>
      <div className="card admin-card">
        <SectionHead title={t('serverSettings.roles.settingsTitle')} body={t('serverSettings.roles.settingsBody')} />
        <Switch
          title={t('serverSettings.roles.displaySeparatelyTitle')}
          body={t('serverSettings.roles.displaySeparatelyBody')}
          checked={displaySeparately}
          disabled={!canEditIdentity}
          onChange={setDisplaySeparately}
        />
        <Switch
          title={t('serverSettings.roles.mentionableTitle')}
          body={t('serverSettings.roles.mentionableBody')}
          checked={mentionable}
          disabled={!canEditIdentity}
          onChange={setMentionable}
        />
      </div>
      <div className="card admin-card">
        <SectionHead title={t('serverSettings.roles.permissionsTitle')} body={t('serverSettings.roles.permissionsBody')} />
        {PERMISSION_GROUPS.map((group) => (
          <fieldset key={group.key} className="permission-group">
            <legend>{t(`serverSettings.permissions.group.${group.key}.title`)}</legend>
            {group.permissions.map((permission) => {
              const checked = permissions.includes(permission);
              return (
                <label key={permission} className="permission-check" data-permission={permission}>
                  <input
                    type="checkbox"
                    className="checkbox"
                    checked={checked}
                    disabled={locked || (!checked && !canGrantPermission(context, permission))}
                    onChange={(e) => toggle(permission, e.target.checked)}
                  />
                  <span>
                    <strong>{t(permissionKey(permission, 'label'))}</strong>
                    <span className="muted">{t(permissionKey(permission, 'description'))}</span>
                  </span>
                </label>
              );
            })}
          </fieldset>
        ))}
      </div>
      <div className="settings-foot">
        {deletable ? (
          <button type="button" className="btn btn-danger" disabled={busy !== null} onClick={() => void remove()}>
            {t('serverSettings.roles.delete')}
          </button>
        ) : null}
        <button type="button" className="btn btn-primary" disabled={locked} onClick={() => void save()}>
          {t(busy === 'save' ? 'serverSettings.roles.saveBusy' : 'serverSettings.roles.save')}
        </button>
      </div>
    </div>
  );
}
