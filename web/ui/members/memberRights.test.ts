import { describe, expect, it } from 'vitest';
import type { Permission } from '../../core/servers/permissions';
import { channelRecord, memberRecord, roleRecord, serverRecord } from '../../core/testing/serverRecords';
import { inviteTargets, memberRights, type MemberRights } from './memberRights';
import { placeMemberMenu, placePopout } from './placement';

// Deep Circuit in miniature: demo owns it; ayla Admin (3), mert Moderator (2), selin and jonas Crew (1).
const roles = [
  roleRecord('everyone', 0, { isSystemDefault: true }),
  roleRecord('admin', 3, { permissions: ['Administrator'] }),
  roleRecord('mod', 2, { permissions: ['KickMembers', 'MuteMembers', 'TimeoutMembers', 'BanMembers', 'MoveMembers', 'ManageRoles'] }),
  roleRecord('crew', 1),
];
const members = [
  memberRecord('demo'),
  memberRecord('ayla', { roleIds: ['admin'] }),
  memberRecord('mert', { roleIds: ['mod'] }),
  memberRecord('mert2', { roleIds: ['mod'] }),
  memberRecord('jonas', { roleIds: ['crew'] }),
  memberRecord('bot', { isBot: true }),
];
const lounge = channelRecord('lounge', { serverId: 'deep', type: 'voice' });

function stateFor(userId: string, permissions: Permission[], otherServers: ReturnType<typeof serverRecord>[] = []) {
  const deep = serverRecord('deep', { ownerId: 'demo', currentUserPermissions: permissions });
  return {
    servers: [deep, ...otherServers],
    members: { deep: members, ...Object.fromEntries(otherServers.map((server) => [server.id, [memberRecord(userId)]])) },
    memberDirectory: { deep: members },
    roles: { deep: roles },
    channels: { deep: [channelRecord('general', { serverId: 'deep' }), lounge] },
  };
}

const moderation = (rights: MemberRights) => ({ kick: rights.kick, mute: rights.mute, timeout: rights.timeout, ban: rights.ban });
const target = (userId: string) => members.find((member) => member.userId === userId)!;
const MOD_PERMISSIONS: Permission[] = ['KickMembers', 'MuteMembers', 'TimeoutMembers', 'BanMembers', 'MoveMembers', 'ManageRoles'];

describe('member rights', () => {
  it('gives the owner every moderation entry for everyone else, and only role changes for the owner', () => {
    const state = stateFor('demo', []);
    for (const userId of ['ayla', 'mert', 'jonas', 'bot']) {
      expect(moderation(memberRights(state, {}, 'deep', 'demo', target(userId)))).toEqual({
        kick: true,
        mute: true,
        timeout: true,
        ban: true,
      });
    }
    const self = memberRights(state, {}, 'deep', 'demo', target('demo'));
    expect(
      Object.entries(self)
        .filter(([, held]) => held)
        .map(([right]) => right),
    ).toEqual(['manageRoles']);
  });

  it('lets a moderator act on lower ranks only: Crew yes, an equal Moderator, the Admin and the owner not', () => {
    const state = stateFor('mert', MOD_PERMISSIONS);
    expect(moderation(memberRights(state, {}, 'deep', 'mert', target('jonas')))).toEqual({
      kick: true,
      mute: true,
      timeout: true,
      ban: true,
    });
    for (const userId of ['mert2', 'ayla', 'demo']) {
      expect(moderation(memberRights(state, {}, 'deep', 'mert', target(userId)))).toEqual({
        kick: false,
        mute: false,
        timeout: false,
        ban: false,
      });
    }
    expect(memberRights(state, {}, 'deep', 'mert', target('jonas')).manageRoles).toBe(true);
    expect(memberRights(state, {}, 'deep', 'mert', target('ayla')).manageRoles).toBe(false);
  });

  it('offers nothing but the personal entries without the permissions', () => {
    const rights = memberRights(stateFor('jonas', []), {}, 'deep', 'jonas', target('mert'));
    expect(rights).toEqual({
      message: true,
      inviteToServer: false,
      block: true,
      manageRoles: false,
      muteLocally: true,
      kick: false,
      mute: false,
      timeout: false,
      ban: false,
      move: false,
    });
    // Bots get no message or block entry, but can be muted locally.
    const bot = memberRights(stateFor('jonas', []), {}, 'deep', 'jonas', target('bot'));
    expect([bot.message, bot.block, bot.muteLocally]).toEqual([false, false, true]);
  });

  it('offers a voice move only while the member sits in one of the server voice rooms', () => {
    const state = stateFor('mert', MOD_PERMISSIONS);
    expect(memberRights(state, {}, 'deep', 'mert', target('jonas')).move).toBe(false);
    const rooms = {
      lounge: [
        {
          userId: 'jonas',
          displayName: 'Jonas',
          avatarUrl: null,
          isMuted: false,
          isSpeaking: false,
          isScreenSharing: false,
          screenShareLabel: null,
        },
      ],
    };
    expect(memberRights(state, rooms, 'deep', 'mert', target('jonas')).move).toBe(true);
  });

  it('invites only to servers with the right and a loaded member list that lacks the person', () => {
    const owls = serverRecord('owls', { ownerId: 'jonas' });
    const studio = serverRecord('studio', { currentUserPermissions: ['CreateInvites'] });
    const closed = serverRecord('closed', { currentUserPermissions: [] });
    const state = stateFor('jonas', [], [owls, studio, closed]);
    expect(inviteTargets(state, 'jonas', 'mert').map((server) => server.id)).toEqual(['owls', 'studio']);
    // Already a member of Deep Circuit, which has no invite right here anyway.
    expect(inviteTargets(state, 'jonas', 'jonas').map((server) => server.id)).toEqual([]);
    expect(memberRights(state, {}, 'deep', 'jonas', target('mert')).inviteToServer).toBe(true);
  });
});

describe('card placement', () => {
  const viewport = { width: 1200, height: 800 };
  const anchor = (left: number, top: number) => ({ left, top, right: left + 200, bottom: top + 40, width: 200, height: 40 });
  it('puts the popout 18 px right of the anchor when it fits, else to its left, kept 16 px inside', () => {
    expect(placePopout(anchor(20, 300), { width: 340, height: 440 }, viewport)).toEqual({ x: 238, y: 276 });
    expect(placePopout(anchor(800, 300), { width: 340, height: 440 }, viewport)).toEqual({ x: 442, y: 276 });
    expect(placePopout(anchor(20, 700), { width: 340, height: 440 }, viewport)).toEqual({ x: 238, y: 344 });
    expect(placePopout(anchor(20, 0), { width: 340, height: 440 }, viewport)).toEqual({ x: 238, y: 16 });
  });
  it('keeps the member menu 12 px inside the window', () => {
    expect(placeMemberMenu({ x: 1190, y: 790 }, { width: 196, height: 520 }, viewport)).toEqual({ x: 992, y: 268 });
    expect(placeMemberMenu({ x: 2, y: 5 }, { width: 196, height: 520 }, viewport)).toEqual({ x: 12, y: 12 });
  });
});
