// The role list, its order and the permission rules, as plain operations the roles tab, the permissions tab
// and the channel column's permission dialog share. The hierarchy checks themselves live with the server
// store (canManageRoles, canEditRole); these add what the editors need on top.
import { compareText } from '../../../core/i18n';
import { canEditRole, hasServerPermission, sortRolesDescending, type Hierarchy, type Permission } from '../../../core/servers/permissions';
import type { OverrideTarget, PermissionOverride, Role } from '../../../core/servers/records';

export const ROLE_COLOR_PRESETS = ['#E67E22', '#E74C3C', '#1ABC9C', '#2ECC71', '#3498DB', '#9B59B6', '#95A5A6'] as const;
export const ROLE_COLOR_FALLBACK = '#5c6578';
export const ROLE_NAME_MAX = 64;

export interface PermissionGroup {
  key: 'server' | 'invites' | 'moderation' | 'reactions' | 'channel';
  permissions: Permission[];
}

/** The permission groups of the editors; within each, the catalogue order. */
export const PERMISSION_GROUPS: readonly PermissionGroup[] = [
  {
    key: 'server',
    permissions: [
      'Administrator',
      'ManageServerSettings',
      'CreateChannels',
      'EditChannels',
      'DeleteChannels',
      'ManageChannelOrder',
      'ManageRoles',
    ],
  },
  { key: 'invites', permissions: ['CreateInvites', 'ManageInvites'] },
  { key: 'moderation', permissions: ['KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers', 'ManageMessages', 'MoveMembers'] },
  { key: 'reactions', permissions: ['AddReactions', 'ManageReactions', 'ManageCustomEmoji', 'UseExternalEmoji'] },
  { key: 'channel', permissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream'] },
];

/** The dictionary key of a permission's label or description ("ManageRoles" → "serverPermissions.manageRoles.label"). */
export function permissionKey(permission: Permission, part: 'label' | 'description'): string {
  return `serverPermissions.${permission.charAt(0).toLowerCase()}${permission.slice(1)}.${part}`;
}

/** The roles tab's list: the non-default roles highest first (then by name), the default role last. */
export function rolesForList(roles: readonly Role[]): Role[] {
  const custom = sortRolesDescending(roles.filter((role) => !role.isSystemDefault));
  return [...custom, ...roles.filter((role) => role.isSystemDefault)];
}

/**
 * Whether the user may switch a permission on or off in a role they edit: a permission one does not hold
 * oneself can only be given by the owner or an administrator.
 */
export function canGrantPermission(context: Hierarchy, permission: Permission): boolean {
  return hasServerPermission(context.server, permission, context.userId);
}

/** Whether a role's editor fields can be changed, and which. */
export function roleEditability(context: Hierarchy, role: Role): { any: boolean; identity: boolean; deletable: boolean } {
  const any = canEditRole(context, role);
  return { any, identity: any && !role.isSystemDefault, deletable: any && !role.isSystemDefault };
}

/**
 * The lowest slot a dragged role may be dropped at, in the list of non-default roles highest first: slots
 * above a role the user may not manage are closed, so it is the number of roles the user may not manage.
 */
export function lowestAllowedSlot(context: Hierarchy, customRoles: readonly Role[]): number {
  return customRoles.filter((role) => !canEditRole(context, role)).length;
}

/**
 * The role ids after moving the role at `from` to the drop slot `slot` (slot i lies before role i; the last
 * slot after the last role), or null when the order does not change or the slot is closed.
 */
export function moveRole(ids: readonly string[], from: number, slot: number, lowestSlot: number): string[] | null {
  if (from < 0 || from >= ids.length || slot < lowestSlot || slot > ids.length) return null;
  const to = slot > from ? slot - 1 : slot;
  if (to === from) return null;
  const next = [...ids];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

// Permission rules of a category or channel.

export type RuleState = 'allow' | 'deny' | 'neither';

export interface RuleEntry {
  /** "everyone", "role:" + id, "member:" + id, or the stored rule's id. */
  key: string;
  targetType: OverrideTarget;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: Permission[];
  denyPermissions: Permission[];
}

export function ruleState(rule: Pick<RuleEntry, 'allowPermissions' | 'denyPermissions'>, permission: Permission): RuleState {
  if (rule.allowPermissions.includes(permission)) return 'allow';
  if (rule.denyPermissions.includes(permission)) return 'deny';
  return 'neither';
}

/** The settings tab's pill: neither → allow, allow → deny, deny → allow. Once set it only moves between the two. */
export function cyclePill<R extends RuleEntry>(rule: R, permission: Permission): R {
  const state = ruleState(rule, permission);
  const allow = rule.allowPermissions.filter((entry) => entry !== permission);
  const deny = rule.denyPermissions.filter((entry) => entry !== permission);
  if (state === 'allow') deny.push(permission);
  else allow.push(permission);
  return { ...rule, allowPermissions: inCatalogueOrder(allow), denyPermissions: inCatalogueOrder(deny) };
}

/**
 * The column dialog's toggles: switching a permission on in one row takes it out of the other; switching
 * an active one turns it off.
 */
export function toggleRule<R extends RuleEntry>(rule: R, row: 'allow' | 'deny', permission: Permission): R {
  const active = ruleState(rule, permission) === row;
  const allow = rule.allowPermissions.filter((entry) => entry !== permission);
  const deny = rule.denyPermissions.filter((entry) => entry !== permission);
  if (!active) (row === 'allow' ? allow : deny).push(permission);
  return { ...rule, allowPermissions: inCatalogueOrder(allow), denyPermissions: inCatalogueOrder(deny) };
}

const CATALOGUE_INDEX = new Map<Permission, number>(PERMISSION_GROUPS.flatMap((group) => group.permissions).map((p, i) => [p, i]));
function inCatalogueOrder(list: Permission[]): Permission[] {
  return [...new Set(list)].sort((a, b) => (CATALOGUE_INDEX.get(a) ?? 0) - (CATALOGUE_INDEX.get(b) ?? 0));
}

export function entryFromOverride(override: PermissionOverride): RuleEntry {
  const { id, targetType, targetRoleId, targetUserId, allowPermissions, denyPermissions } = override;
  const key = id || `${targetType}:${targetRoleId ?? targetUserId ?? ''}`;
  return { key, targetType, targetRoleId, targetUserId, allowPermissions, denyPermissions };
}

const emptyEveryone = (): RuleEntry => ({
  key: 'everyone',
  targetType: 'Everyone',
  targetRoleId: null,
  targetUserId: null,
  allowPermissions: [],
  denyPermissions: [],
});

/** The column dialog's list: the Everyone rule first (the stored one or an empty one), the others in order. */
export function columnRuleEntries(stored: readonly PermissionOverride[]): RuleEntry[] {
  const everyone = stored.find((rule) => rule.targetType === 'Everyone');
  return [everyone ? entryFromOverride(everyone) : emptyEveryone(), ...stored.filter((rule) => rule !== everyone).map(entryFromOverride)];
}

/** Adds a rule for a role or member at the end; a target that already has a rule changes nothing. */
export function addTargetRule(entries: readonly RuleEntry[], target: { type: 'Role' | 'Member'; id: string }): RuleEntry[] {
  const taken = entries.some((entry) =>
    target.type === 'Role'
      ? entry.targetType === 'Role' && entry.targetRoleId === target.id
      : entry.targetType === 'Member' && entry.targetUserId === target.id,
  );
  if (taken) return [...entries];
  return [
    ...entries,
    {
      key: `${target.type === 'Role' ? 'role' : 'member'}:${target.id}`,
      targetType: target.type,
      targetRoleId: target.type === 'Role' ? target.id : null,
      targetUserId: target.type === 'Member' ? target.id : null,
      allowPermissions: [],
      denyPermissions: [],
    },
  ];
}

/** What a rule list sends: each rule's target and lists, without the ones that allow and deny nothing when asked. */
export function rulesToSave(entries: readonly RuleEntry[], dropEmpty: boolean) {
  return entries
    .filter((entry) => !dropEmpty || entry.allowPermissions.length > 0 || entry.denyPermissions.length > 0)
    .map(({ targetType, targetRoleId, targetUserId, allowPermissions, denyPermissions }) => ({
      targetType,
      targetRoleId: targetType === 'Role' ? targetRoleId : null,
      targetUserId: targetType === 'Member' ? targetUserId : null,
      allowPermissions,
      denyPermissions,
    }));
}

/** Roles a rule can name: the non-default ones, highest first, then by name. */
export function ruleRoleOptions(roles: readonly Role[]): Role[] {
  return sortRolesDescending(roles.filter((role) => !role.isSystemDefault));
}

/** Members a rule can name, by shown name. */
export function ruleMemberOptions<M extends { displayName: string; nickname: string | null }>(members: readonly M[]): M[] {
  return [...members].sort((a, b) => compareText(a.nickname ?? a.displayName, b.nickname ?? b.displayName));
}
