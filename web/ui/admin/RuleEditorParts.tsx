// Pieces of the two permission rule editors (the settings tab's pills and the channel column's
// allow and deny rows) and the loading of a surface's rules.
import { serverApi } from '../../core/api';
import { useI18n } from '../../core/i18n';
import type { Permission } from '../../core/servers/permissions';
import { readPermissionOverrides, type PermissionOverride } from '../../core/servers/records';
import { PERMISSION_GROUPS, permissionKey, ruleState, type RuleEntry } from './settings/roleRules';

export type Surface = { kind: 'category' | 'channel'; id: string };

export async function loadSurfaceRules(serverId: string, surface: Surface): Promise<PermissionOverride[]> {
  const raw =
    surface.kind === 'category'
      ? await serverApi.getCategoryPermissions<unknown>(serverId, surface.id)
      : await serverApi.getChannelPermissions<unknown>(serverId, surface.id);
  return readPermissionOverrides(raw);
}

export function saveSurfaceRules(serverId: string, surface: Surface, rules: object[]): Promise<void> {
  return surface.kind === 'category'
    ? serverApi.replaceCategoryPermissions(serverId, surface.id, rules)
    : serverApi.replaceChannelPermissions(serverId, surface.id, rules);
}

/** The settings tab's pills: one per permission, grouped, each cycling through allow and deny. */
export function PermissionPills({
  rule,
  disabled,
  onCycle,
}: {
  rule: RuleEntry;
  disabled: boolean;
  onCycle: (permission: Permission) => void;
}) {
  const { t } = useI18n();
  return (
    <div className="permission-pills">
      {PERMISSION_GROUPS.map((group) => (
        <fieldset key={group.key} className="permission-group">
          <legend>{t(`serverSettings.permissions.group.${group.key}.title`)}</legend>
          <p className="muted">{t(`serverSettings.permissions.group.${group.key}.body`)}</p>
          <div className="permission-pill-row">
            {group.permissions.map((permission) => {
              const state = ruleState(rule, permission);
              return (
                <button
                  key={permission}
                  type="button"
                  className={`permission-pill is-${state}`}
                  title={t(permissionKey(permission, 'description'))}
                  data-permission={permission}
                  data-state={state}
                  disabled={disabled}
                  onClick={() => onCycle(permission)}
                >
                  <span>{t(permissionKey(permission, 'label'))}</span>
                  <span className="permission-pill-state">
                    {state === 'allow'
                      ? t('serverSettings.permissions.allowState')
                      : state === 'deny'
                        ? t('serverSettings.permissions.denyState')
                        : '+'}
                  </span>
                </button>
              );
            })}
          </div>
        </fieldset>
      ))}
    </div>
  );
}

/** The column dialog's rows: Allow and Deny, one toggle per permission in each. */
export function AllowDenyRows({
  rule,
  disabled,
  onToggle,
}: {
  rule: RuleEntry;
  disabled: boolean;
  onToggle: (row: 'allow' | 'deny', permission: Permission) => void;
}) {
  const { t } = useI18n();
  const permissions = PERMISSION_GROUPS.flatMap((group) => group.permissions);
  return (
    <div className="allow-deny-rows">
      {(['allow', 'deny'] as const).map((row) => (
        <div
          key={row}
          className={`allow-deny-row is-${row}`}
          role="group"
          aria-label={t(row === 'allow' ? 'serverSettings.permissions.allow' : 'serverSettings.permissions.deny')}
        >
          <span className="field-label">{t(row === 'allow' ? 'serverSettings.permissions.allow' : 'serverSettings.permissions.deny')}</span>
          <div className="permission-pill-row">
            {permissions.map((permission) => {
              const active = ruleState(rule, permission) === row;
              return (
                <button
                  key={permission}
                  type="button"
                  className={active ? `permission-toggle is-active is-${row}` : 'permission-toggle'}
                  aria-pressed={active}
                  title={t(permissionKey(permission, 'description'))}
                  data-permission={permission}
                  disabled={disabled}
                  onClick={() => onToggle(row, permission)}
                >
                  {t(permissionKey(permission, 'label'))}
                </button>
              );
            })}
          </div>
        </div>
      ))}
    </div>
  );
}
