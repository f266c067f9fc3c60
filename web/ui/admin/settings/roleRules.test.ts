import { describe, expect, it } from 'vitest';
import { hierarchyOf, type Permission } from '../../../core/servers/permissions';
import type { Member, PermissionOverride, Role, Server } from '../../../core/servers/records';
import {
  addTargetRule,
  canGrantPermission,
  columnRuleEntries,
  cyclePill,
  lowestAllowedSlot,
  moveRole,
  PERMISSION_GROUPS,
  roleEditability,
  rolesForList,
  rulesToSave,
  toggleRule,
  type RuleEntry,
} from './roleRules';
import { PERMISSION_NAMES } from '../../../core/servers/permissions';

const role = (id: string, position: number, extra: Partial<Role> = {}): Role => ({
  id,
  name: id,
  colorHex: null,
  position,
  permissions: [],
  displaySeparately: false,
  mentionable: false,
  isSystemDefault: false,
  memberCount: 0,
  ...extra,
});
const member = (userId: string, roleIds: string[]): Member => ({
  userId,
  username: userId,
  displayName: userId,
  nickname: null,
  avatarUrl: null,
  status: 'online',
  roleIds,
  isMuted: false,
  isTextMuted: false,
  timedOutUntil: null,
  mentionsEnabled: true,
  joinedAt: '',
  isBot: false,
});
const server = (permissions: Permission[]): Server => ({
  id: 's',
  name: 'S',
  ownerId: 'owner',
  iconUrl: null,
  backgroundUrl: null,
  memberCount: 0,
  createdAt: '',
  currentUserPermissions: permissions,
});

// Admin 4, Moderator 3, Helper 3 (equal to Moderator), Crew 2, Guest 1, @everyone 0.
const roles = [
  role('everyone', 0, { isSystemDefault: true, name: '@everyone' }),
  role('Crew', 2),
  role('Admin', 4),
  role('Guest', 1),
  role('Moderator', 3),
  role('Helper', 3),
];
const members = [member('mod', ['Moderator']), member('crew0', []), member('owner', [])];
const context = (userId: string, permissions: Permission[]) => hierarchyOf(server(permissions), roles, members, userId);
const byId = (id: string) => roles.find((entry) => entry.id === id)!;

describe('role hierarchy in the roles editor', () => {
  it.each<[string, string, Permission[], string, { any: boolean; identity: boolean; deletable: boolean }]>([
    ["a role above one's own", 'mod', ['ManageRoles'], 'Admin', { any: false, identity: false, deletable: false }],
    ["one's own role", 'mod', ['ManageRoles'], 'Moderator', { any: false, identity: false, deletable: false }],
    ['a role of equal position', 'mod', ['ManageRoles'], 'Helper', { any: false, identity: false, deletable: false }],
    ['a role below', 'mod', ['ManageRoles'], 'Crew', { any: true, identity: true, deletable: true }],
    ['the default role: permissions only', 'mod', ['ManageRoles'], 'everyone', { any: true, identity: false, deletable: false }],
    ['a role below without ManageRoles', 'mod', ['KickMembers'], 'Crew', { any: false, identity: false, deletable: false }],
    ['rank 0 with ManageRoles', 'crew0', ['ManageRoles'], 'Guest', { any: false, identity: false, deletable: false }],
    ['rank 0 and the default role', 'crew0', ['ManageRoles'], 'everyone', { any: false, identity: false, deletable: false }],
    ['the owner and the top role', 'owner', [], 'Admin', { any: true, identity: true, deletable: true }],
  ])('%s', (_name, userId, permissions, roleId, expected) => {
    expect(roleEditability(context(userId, permissions), byId(roleId))).toEqual(expected);
  });

  it('lists the custom roles highest first, equal positions by name, the default role last', () => {
    expect(rolesForList(roles).map((entry) => entry.id)).toEqual(['Admin', 'Helper', 'Moderator', 'Crew', 'Guest', 'everyone']);
  });

  it('grants only permissions the editor holds, unless owner or administrator', () => {
    const mod = context('mod', ['ManageRoles', 'KickMembers']);
    expect(canGrantPermission(mod, 'KickMembers')).toBe(true);
    expect(canGrantPermission(mod, 'BanMembers')).toBe(false);
    expect(canGrantPermission(context('mod', ['Administrator']), 'BanMembers')).toBe(true);
    expect(canGrantPermission(context('owner', []), 'Administrator')).toBe(true);
  });
});

describe('role order by dragging', () => {
  const custom = rolesForList(roles).filter((entry) => !entry.isSystemDefault);
  const ids = custom.map((entry) => entry.id); // Admin Helper Moderator Crew Guest

  it('closes the slots above the roles one may not manage', () => {
    expect(lowestAllowedSlot(context('mod', ['ManageRoles']), custom)).toBe(3);
    expect(lowestAllowedSlot(context('owner', []), custom)).toBe(0);
    expect(lowestAllowedSlot(context('crew0', ['ManageRoles']), custom)).toBe(5);
  });

  it.each<[string, number, number, number, string[] | null]>([
    ['down past one (slot minus one)', 3, 5, 3, ['Admin', 'Helper', 'Moderator', 'Guest', 'Crew']],
    ['up to the lowest open slot', 4, 3, 3, ['Admin', 'Helper', 'Moderator', 'Guest', 'Crew']],
    ["into a closed slot above one's own role", 4, 2, 3, null],
    ['onto its own place', 3, 3, 3, null],
    ['onto the slot just after itself', 3, 4, 0, null],
    ['the owner to the top', 4, 0, 0, ['Guest', 'Admin', 'Helper', 'Moderator', 'Crew']],
  ])('%s', (_name, from, slot, lowest, expected) => {
    expect(moveRole(ids, from, slot, lowest)).toEqual(expected);
  });
});

describe('permission rules', () => {
  const blank: RuleEntry = {
    key: 'r',
    targetType: 'Role',
    targetRoleId: 'Crew',
    targetUserId: null,
    allowPermissions: [],
    denyPermissions: [],
  };

  it('a pill once set moves only between allow and deny', () => {
    const allowed = cyclePill(blank, 'SendMessages');
    expect(allowed).toMatchObject({ allowPermissions: ['SendMessages'], denyPermissions: [] });
    const denied = cyclePill(allowed, 'SendMessages');
    expect(denied).toMatchObject({ allowPermissions: [], denyPermissions: ['SendMessages'] });
    expect(cyclePill(denied, 'SendMessages')).toMatchObject({ allowPermissions: ['SendMessages'], denyPermissions: [] });
  });

  it('a toggle moves a permission between rows and turns an active one off', () => {
    const allowed = toggleRule(blank, 'allow', 'Speak');
    expect(toggleRule(allowed, 'deny', 'Speak')).toMatchObject({ allowPermissions: [], denyPermissions: ['Speak'] });
    expect(toggleRule(allowed, 'allow', 'Speak')).toMatchObject({ allowPermissions: [], denyPermissions: [] });
    // Lists keep the catalogue order whatever the click order.
    const two = toggleRule(toggleRule(blank, 'deny', 'Stream'), 'deny', 'ViewChannel');
    expect(two.denyPermissions).toEqual(['ViewChannel', 'Stream']);
  });

  const stored = (id: string, targetType: PermissionOverride['targetType'], target: string | null): PermissionOverride => ({
    id,
    targetType,
    targetRoleId: targetType === 'Role' ? target : null,
    targetUserId: targetType === 'Member' ? target : null,
    allowPermissions: [],
    denyPermissions: ['SendMessages'],
  });

  it('the column dialog starts with Everyone, adds each target once, and drops empty rules on save', () => {
    const fresh = columnRuleEntries([stored('o1', 'Role', 'Crew')]);
    expect(fresh.map((entry) => entry.key)).toEqual(['everyone', 'o1']);
    const kept = columnRuleEntries([stored('o1', 'Role', 'Crew'), stored('o2', 'Everyone', null)]);
    expect(kept.map((entry) => entry.key)).toEqual(['o2', 'o1']);
    const added = addTargetRule(addTargetRule(fresh, { type: 'Role', id: 'Crew' }), { type: 'Member', id: 'u1' });
    expect(added.map((entry) => entry.key)).toEqual(['everyone', 'o1', 'member:u1']);
    expect(rulesToSave(added, true)).toEqual([
      { targetType: 'Role', targetRoleId: 'Crew', targetUserId: null, allowPermissions: [], denyPermissions: ['SendMessages'] },
    ]);
    // The settings tab saves every rule as edited, empty ones included.
    expect(rulesToSave(added, false)).toHaveLength(3);
  });

  it('the groups cover the catalogue exactly once', () => {
    const grouped = PERMISSION_GROUPS.flatMap((group) => group.permissions);
    expect([...grouped].sort()).toEqual([...PERMISSION_NAMES].sort());
  });
});
