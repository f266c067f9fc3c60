import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { compareText, useI18n } from '../../../core/i18n';
import type { Category, Channel, Member, Role } from '../../../core/servers/records';
import { useServerStore } from '../../../core/servers/serverStore';
import { success } from '../../../core/toast/toastStore';
import { attempt, reloadStructure } from '../adminActions';
import { SectionHead, useHolds } from '../adminParts';
import { loadSurfaceRules, PermissionPills, saveSurfaceRules, type Surface } from '../RuleEditorParts';
import { cyclePill, entryFromOverride, ruleMemberOptions, ruleRoleOptions, rulesToSave, type RuleEntry } from './roleRules';
import { Field } from '../../../widgets/Field';

const NO_CATEGORIES: Category[] = [];
const NO_CHANNELS: Channel[] = [];
const NO_ROLES: Role[] = [];
const NO_MEMBERS: Member[] = [];

/** Channels for the surface select: by category (none first), then position, then name. */
export function channelsForSelect(channels: readonly Channel[]): Channel[] {
  return [...channels].sort(
    (a, b) =>
      (a.categoryId === null ? -1 : 0) - (b.categoryId === null ? -1 : 0) ||
      compareText(a.categoryId ?? '', b.categoryId ?? '') ||
      a.position - b.position ||
      compareText(a.name, b.name),
  );
}

/** Rules of a category or channel for everyone, a role or a member, as allow and deny pills. */
export function PermissionsTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const selectId = useId();
  /** Counts the rules added in this view, for their keys. */
  const newRules = useRef(0);
  const holds = useHolds(serverId);
  const editable = holds('EditChannels') || holds('ManageRoles');
  const categories = useServerStore((state) => state.categories[serverId] ?? NO_CATEGORIES);
  const channels = useServerStore((state) => state.channels[serverId] ?? NO_CHANNELS);
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const roleOptions = useMemo(() => ruleRoleOptions(roles), [roles]);
  const memberOptions = useMemo(() => ruleMemberOptions(members), [members]);
  const [scope, setScope] = useState<'category' | 'channel'>('category');
  const options = useMemo(
    () =>
      scope === 'category'
        ? [...categories].sort((a, b) => a.position - b.position).map((entry) => ({ id: entry.id, label: entry.name }))
        : channelsForSelect(channels).map((entry) => ({ id: entry.id, label: `${entry.type === 'voice' ? '🎙' : '#'}${entry.name}` })),
    [scope, categories, channels],
  );
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const current = options.find((option) => option.id === selectedId) ?? options[0] ?? null;
  const [rules, setRules] = useState<RuleEntry[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState(false);

  const surface: Surface | null = current ? { kind: scope, id: current.id } : null;
  const surfaceKey = surface ? `${surface.kind}:${surface.id}` : '';
  useEffect(() => {
    if (!surface) return setRules([]);
    let live = true;
    setRules(null);
    setLoadFailed(false);
    void attempt(() => loadSurfaceRules(serverId, surface), 'serverSettings.permissionsLoadFailed').then((loaded) => {
      if (!live) return;
      setLoadFailed(!loaded);
      if (loaded) setRules(loaded.value.map(entryFromOverride));
    });
    return () => {
      live = false;
    };
  }, [serverId, surfaceKey]);

  const change = (key: string, update: (rule: RuleEntry) => RuleEntry) =>
    setRules((list) => list?.map((rule) => (rule.key === key ? update(rule) : rule)) ?? null);

  const addRule = () => {
    const first = roleOptions[0]?.id ?? null;
    newRules.current += 1;
    const key = `new:${newRules.current}`;
    setRules((list) => [
      ...(list ?? []),
      { key, targetType: 'Role', targetRoleId: first, targetUserId: null, allowPermissions: [], denyPermissions: [] },
    ]);
  };

  const save = async () => {
    if (!surface || !rules) return;
    setSaving(true);
    const done = await attempt(
      () => saveSurfaceRules(serverId, surface, rulesToSave(rules, false)),
      'serverSettings.permissionsUpdateFailed',
    );
    setSaving(false);
    if (!done) return;
    success(t('serverSettings.permissions.updateSuccess'));
    void reloadStructure(serverId);
  };

  const loading = surface !== null && rules === null;
  return (
    <div className="settings-tab permissions-tab">
      <div className="card admin-card">
        <SectionHead
          title={t('serverSettings.permissions.resourceTitle')}
          body={t('serverSettings.permissions.resourceBody')}
          chip={t(scope === 'category' ? 'serverSettings.permissions.categoryChip' : 'serverSettings.permissions.channelChip')}
        />
        <div className="admin-tabs" role="group">
          {(['category', 'channel'] as const).map((entry) => (
            <button
              key={entry}
              type="button"
              className={scope === entry ? 'admin-tab is-active' : 'admin-tab'}
              aria-pressed={scope === entry}
              onClick={() => setScope(entry)}
            >
              {t(entry === 'category' ? 'serverSettings.permissions.categoriesTab' : 'serverSettings.permissions.channelsTab')}
            </button>
          ))}
        </div>
        <Field
          label={t(scope === 'category' ? 'serverSettings.permissions.selectCategory' : 'serverSettings.permissions.selectChannel')}
          htmlFor={selectId}
        >
          <select
            id={selectId}
            className="input"
            value={current?.id ?? ''}
            disabled={options.length === 0}
            onChange={(e) => setSelectedId(e.target.value)}
          >
            {options.length === 0 ? <option value="">{t('serverSettings.permissions.noResource')}</option> : null}
            {options.map((option) => (
              <option key={option.id} value={option.id}>
                {option.label}
              </option>
            ))}
          </select>
        </Field>
      </div>

      <div className="card admin-card">
        <SectionHead title={t('serverSettings.permissions.editorTitle')} body={t('serverSettings.permissions.editorBody')} />
        <p className="admin-surface-label">
          {t('serverSettings.permissions.selectedSurfaceLabel')}:{' '}
          <strong>
            {current
              ? t(scope === 'category' ? 'serverSettings.permissions.resourceCategory' : 'serverSettings.permissions.resourceChannel', {
                  value: current.label,
                })
              : t('serverSettings.permissions.resourceNone')}
          </strong>
        </p>
        {loading ? (
          <p className="muted">{t(loadFailed ? 'serverSettings.permissionsLoadFailed' : 'serverSettings.permissions.loading')}</p>
        ) : rules && rules.length === 0 ? (
          <p className="muted">{t('serverSettings.permissions.empty')}</p>
        ) : null}
        {(rules ?? []).map((rule) => (
          <div key={rule.key} className="card rule-card">
            <div className="rule-target">
              <label className="field-label">
                {t('serverSettings.permissions.targetType')}
                <select
                  className="input"
                  value={rule.targetType}
                  disabled={!editable}
                  onChange={(e) => {
                    const type = e.target.value as RuleEntry['targetType'];
                    change(rule.key, (entry) => ({
                      ...entry,
                      targetType: type,
                      targetRoleId: type === 'Role' ? (roleOptions[0]?.id ?? null) : null,
                      targetUserId: type === 'Member' ? (memberOptions[0]?.userId ?? null) : null,
                    }));
                  }}
                >
                  <option value="Everyone">{t('serverSettings.permissions.targetTypeEveryone')}</option>
                  <option value="Role">{t('serverSettings.permissions.targetTypeRole')}</option>
                  <option value="Member">{t('serverSettings.permissions.targetTypeMember')}</option>
                </select>
              </label>
              {rule.targetType === 'Role' ? (
                <label className="field-label">
                  {t('serverSettings.permissions.roleLabel')}
                  <select
                    className="input"
                    value={rule.targetRoleId ?? ''}
                    disabled={!editable || roleOptions.length === 0}
                    onChange={(e) => change(rule.key, (entry) => ({ ...entry, targetRoleId: e.target.value }))}
                  >
                    {roleOptions.length === 0 ? <option value="">{t('serverSettings.permissions.noRole')}</option> : null}
                    {roleOptions.map((role) => (
                      <option key={role.id} value={role.id}>
                        {role.name}
                      </option>
                    ))}
                  </select>
                </label>
              ) : null}
              {rule.targetType === 'Member' ? (
                <label className="field-label">
                  {t('serverSettings.permissions.memberLabel')}
                  <select
                    className="input"
                    value={rule.targetUserId ?? ''}
                    disabled={!editable || memberOptions.length === 0}
                    onChange={(e) => change(rule.key, (entry) => ({ ...entry, targetUserId: e.target.value }))}
                  >
                    {memberOptions.length === 0 ? <option value="">{t('serverSettings.permissions.noMember')}</option> : null}
                    {memberOptions.map((member) => (
                      <option key={member.userId} value={member.userId}>
                        {member.nickname ?? member.displayName}
                      </option>
                    ))}
                  </select>
                </label>
              ) : null}
              <button
                type="button"
                className="btn btn-ghost"
                disabled={!editable}
                onClick={() => setRules((list) => list?.filter((entry) => entry.key !== rule.key) ?? null)}
              >
                {t('serverSettings.permissions.remove')}
              </button>
            </div>
            <PermissionPills
              rule={rule}
              disabled={!editable}
              onCycle={(permission) => change(rule.key, (entry) => cyclePill(entry, permission))}
            />
          </div>
        ))}
        <div className="settings-foot">
          <button type="button" className="btn btn-secondary" disabled={!editable || loading || !surface} onClick={addRule}>
            {t('serverSettings.permissions.newRule')}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={!editable || loading || !surface || saving}
            onClick={() => void save()}
          >
            {t(saving ? 'serverSettings.permissions.saveBusy' : 'serverSettings.permissions.save')}
          </button>
        </div>
      </div>
    </div>
  );
}
