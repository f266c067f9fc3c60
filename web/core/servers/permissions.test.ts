import { describe, expect, it } from 'vitest';
import { groupMembers, memberColor } from './memberGroups';
import {
  assignableRoles,
  canChangeMemberRoles,
  canEditRole,
  canManageMessages,
  canManageRoles,
  canModerateMember,
  hasChannelPermission,
  hasServerPermission,
  hierarchyOf,
  maySendMessages,
  PERMISSION_NAMES,
  type ModerationPermission,
  type Permission,
} from './permissions';
import { channelRecord, memberRecord, roleRecord, serverRecord } from '../testing/serverRecords';
import type { Member } from './records';

const server = (permissions: Permission[] = []) => serverRecord('s1', { currentUserPermissions: permissions });
const channel = (effectivePermissions: Permission[], currentUserPermissions?: Permission[]) =>
  channelRecord('c1', { effectivePermissions, ...(currentUserPermissions ? { currentUserPermissions } : {}) });
const role = roleRecord;
const member = (userId: string, roleIds: string[], extra: Partial<Member> = {}) => memberRecord(userId, { roleIds, ...extra });

const everyone = role('everyone', 0, { isSystemDefault: true });
const ROLES = [everyone, role('admin', 3), role('mod', 2), role('crew', 1)];
const MEMBERS = [
  member('owner', []),
  member('adminUser', ['admin']),
  member('modUser', ['mod']),
  member('modPeer', ['mod']),
  member('crewUser', ['crew']),
  member('plain', []),
];

describe('the permission catalogue', () => {
  it('has the 25 names in catalogue order', () => {
    expect(PERMISSION_NAMES).toHaveLength(25);
    expect(PERMISSION_NAMES.slice(0, 3)).toEqual(['Administrator', 'ManageServerSettings', 'CreateInvites']);
    expect(PERMISSION_NAMES.slice(-3)).toEqual(['Connect', 'Speak', 'Stream']);
  });
});

describe('server and channel checks', () => {
  it.each([
    { who: 'no server', srv: null, user: 'owner', perm: 'KickMembers', expected: false },
    { who: 'the owner without any permission', srv: server(), user: 'owner', perm: 'KickMembers', expected: true },
    { who: 'an administrator', srv: server(['Administrator']), user: 'u', perm: 'ManageRoles', expected: true },
    { who: 'a holder', srv: server(['KickMembers']), user: 'u', perm: 'KickMembers', expected: true },
    { who: 'a holder of something else', srv: server(['BanMembers']), user: 'u', perm: 'KickMembers', expected: false },
    { who: 'nobody signed in', srv: server(), user: null, perm: 'KickMembers', expected: false },
  ] as const)('server: $who → $expected', ({ srv, user, perm, expected }) => {
    expect(hasServerPermission(srv, perm, user)).toBe(expected);
  });

  it.each([
    { who: 'no channel', srv: server(), ch: null, user: 'owner', expected: false },
    { who: 'the owner in a channel that denies it', srv: server(), ch: channel([]), user: 'owner', expected: true },
    {
      who: 'a server administrator the channel lists without it',
      srv: server(['Administrator']),
      ch: channel([]),
      user: 'u',
      expected: false,
    },
    { who: 'administrator in the channel', srv: server(), ch: channel(['Administrator']), user: 'u', expected: true },
    { who: 'allowed in the channel', srv: server(), ch: channel(['AddReactions']), user: 'u', expected: true },
    { who: 'allowed on the server only', srv: server(['AddReactions']), ch: channel([]), user: 'u', expected: false },
  ] as const)('channel: $who → $expected', ({ srv, ch, user, expected }) => {
    expect(hasChannelPermission(srv, ch, 'AddReactions', user)).toBe(expected);
  });

  it.each([
    { case: 'channel list grants', srv: server(), ch: channel([], ['ManageMessages']), expected: true },
    { case: 'server list grants', srv: server(['ManageMessages']), ch: channel([], []), expected: true },
    { case: 'server administrator', srv: server(['Administrator']), ch: channel([]), expected: true },
    { case: 'neither', srv: server(['KickMembers']), ch: channel(['ManageMessages']), expected: false },
  ])('manage messages: $case → $expected', ({ srv, ch, expected }) => {
    expect(canManageMessages(srv, ch)).toBe(expected);
  });
});

describe('role hierarchy', () => {
  const as = (userId: string, perms: Permission[] = ['ManageRoles', 'KickMembers', 'MoveMembers']) =>
    hierarchyOf(server(perms), ROLES, MEMBERS, userId);

  it.each([
    { actor: 'owner', perms: [], expected: true },
    { actor: 'modUser', perms: ['ManageRoles'], expected: true },
    { actor: 'plain', perms: ['ManageRoles'], expected: false },
    { actor: 'modUser', perms: [], expected: false },
  ] as { actor: string; perms: Permission[]; expected: boolean }[])(
    '$actor with $perms manages roles: $expected',
    ({ actor, perms, expected }) => {
      expect(canManageRoles(as(actor, perms))).toBe(expected);
    },
  );

  it('edits only roles strictly below its rank; the default role needs a rank; the owner edits all', () => {
    const editable = (actor: string) => ROLES.filter((r) => canEditRole(as(actor), r)).map((r) => r.id);
    expect(editable('owner')).toEqual(['everyone', 'admin', 'mod', 'crew']);
    expect(editable('modUser')).toEqual(['everyone', 'crew']);
    expect(editable('plain')).toEqual([]);
    expect(assignableRoles(as('adminUser')).map((r) => r.id)).toEqual(['mod', 'crew']);
  });

  it('orders roles of equal position by name and ranks a member by the first of them', () => {
    const roles = [everyone, role('beta', 2), role('Alpha', 2), role('low', 1)];
    const context = hierarchyOf(server(['ManageRoles']), roles, [member('me', ['beta', 'Alpha'])], 'me');
    expect(assignableRoles(context).map((r) => r.id)).toEqual(['low']);
    expect(
      groupMembers(
        [member('x', ['beta', 'Alpha'])],
        roles.map((r) => ({ ...r, displaySeparately: true })),
      )[0].key,
    ).toBe('role:Alpha');
  });

  it.each([
    { actor: 'owner', target: 'adminUser', expected: true },
    { actor: 'modUser', target: 'modUser', expected: true },
    { actor: 'modUser', target: 'owner', expected: false },
    { actor: 'modUser', target: 'modPeer', expected: false },
    { actor: 'modUser', target: 'crewUser', expected: true },
    { actor: 'crewUser', target: 'modUser', expected: false },
    { actor: 'stranger', target: 'plain', expected: false },
  ])("$actor changes $target's roles: $expected", ({ actor, target, expected }) => {
    expect(canChangeMemberRoles(as(actor), target)).toBe(expected);
  });

  it.each([
    { actor: 'owner', target: 'adminUser', perm: 'KickMembers', expected: true },
    { actor: 'owner', target: 'owner', perm: 'KickMembers', expected: false },
    { actor: 'adminUser', target: 'modUser', perm: 'KickMembers', expected: true },
    { actor: 'modUser', target: 'modPeer', perm: 'KickMembers', expected: false },
    { actor: 'modUser', target: 'owner', perm: 'KickMembers', expected: false },
    { actor: 'modUser', target: 'modUser', perm: 'KickMembers', expected: false },
    { actor: 'modUser', target: 'crewUser', perm: 'BanMembers', expected: false },
    { actor: 'modUser', target: 'modUser', perm: 'MoveMembers', expected: true },
    { actor: 'plain', target: 'plain', perm: 'MoveMembers', expected: true },
    { actor: 'stranger', target: 'plain', perm: 'KickMembers', expected: false },
  ] as { actor: string; target: string; perm: ModerationPermission; expected: boolean }[])(
    '$actor moderates $target with $perm: $expected',
    ({ actor, target, perm, expected }) => {
      expect(canModerateMember(as(actor), target, perm)).toBe(expected);
    },
  );
});

describe('member grouping', () => {
  const roles = [
    everyone,
    role('staff', 5, { displaySeparately: true, colorHex: '#E74C3C' }),
    role('crew', 2, { displaySeparately: true }),
    role('tint', 9, { colorHex: '#3498DB' }),
  ];

  it('puts offline members in the offline group whatever their roles, ordered by rank then name', () => {
    const groups = groupMembers(
      [
        member('zed', ['crew']),
        member('amy', []),
        member('bob', ['staff'], { status: 'offline' }),
        member('cat', [], { status: 'offline' }),
        member('dan', ['staff'], { nickname: 'Aaron' }),
        member('eve', ['crew', 'staff']),
      ],
      roles,
    );
    expect(groups.map((g) => [g.key, g.members.map((m) => m.userId)])).toEqual([
      ['role:staff', ['dan', 'eve']],
      ['role:crew', ['zed']],
      ['online', ['amy']],
      ['offline', ['bob', 'cat']],
    ]);
  });

  it('reads presence through the given lookup and colours by the highest coloured role', () => {
    const groups = groupMembers([member('amy', [])], roles, () => 'offline');
    expect(groups.map((g) => g.key)).toEqual(['offline']);
    expect(memberColor(member('x', ['staff', 'tint']), roles)).toBe('#3498DB');
    expect(memberColor(member('x', ['crew']), roles)).toBeNull();
  });
});

describe('writing in a channel', () => {
  const owned = serverRecord('s1', { ownerId: 'owner' });
  it.each([
    ['read-only channel', channel(['ViewChannel', 'ReadMessageHistory']), 'jonas', false],
    ['channel that allows writing', channel(['ViewChannel', 'SendMessages']), 'jonas', true],
    ['administrator', channel(['Administrator']), 'jonas', true],
    ['owner of the server in a read-only channel', channel(['ViewChannel']), 'owner', true],
    ['channel without its permissions', channel([]), 'jonas', true],
  ])('%s', (_, entry, userId, expected) => {
    expect(maySendMessages(owned, entry, userId)).toBe(expected);
  });
});
