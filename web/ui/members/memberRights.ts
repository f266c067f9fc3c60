// What the signed-in user may do to a member, computed when the member menu opens and followed while it is
// open. The service checks every action itself; these decide which entries are offered.
import { findMember, serverHierarchy } from '../../core/servers/memberLookup';
import { hasServerPermission, assignableRoles, canChangeMemberRoles, canModerateMember } from '../../core/servers/permissions';
import type { Channel, Member, Server } from '../../core/servers/records';
import type { ServerState } from '../../core/servers/serverStore';
import type { VoiceParticipant } from '../../core/calls/participant';

export interface MemberRights {
  message: boolean;
  inviteToServer: boolean;
  block: boolean;
  manageRoles: boolean;
  muteLocally: boolean;
  kick: boolean;
  mute: boolean;
  timeout: boolean;
  ban: boolean;
  /** Move between voice channels: with the right and while the member sits in one of the server's rooms. */
  move: boolean;
}

const NONE: MemberRights = {
  message: false,
  inviteToServer: false,
  block: false,
  manageRoles: false,
  muteLocally: false,
  kick: false,
  mute: false,
  timeout: false,
  ban: false,
  move: false,
};

export { findMember, serverHierarchy };

export const anyRight = (rights: MemberRights) => Object.values(rights).some(Boolean);

type ServerLists = Pick<ServerState, 'servers' | 'members' | 'memberDirectory' | 'roles' | 'channels'>;

/**
 * The user's servers (other than none) where the user may create invites and whose loaded member list does
 * not contain the person, in the order of the server list.
 */
export function inviteTargets(state: Pick<ServerState, 'servers' | 'members'>, userId: string | null, targetUserId: string): Server[] {
  return state.servers.filter((server) => {
    const members = state.members[server.id];
    return !!members && hasServerPermission(server, 'CreateInvites', userId) && !members.some((member) => member.userId === targetUserId);
  });
}

/** The voice channel of the server where the person sits now, or null. */
export function voiceChannelOf(
  channels: readonly Channel[] | undefined,
  participants: Record<string, VoiceParticipant[]>,
  userId: string,
): Channel | null {
  return (
    channels?.find((channel) => channel.type === 'voice' && participants[channel.id]?.some((entry) => entry.userId === userId)) ?? null
  );
}

export function memberRights(
  state: ServerLists,
  voiceRooms: Record<string, VoiceParticipant[]>,
  serverId: string,
  userId: string | null,
  target: Member,
): MemberRights {
  if (!userId) return NONE;
  const self = target.userId === userId;
  const person = !self && !target.isBot;
  const context = serverHierarchy(state, serverId, userId);
  const may = (permission: Parameters<typeof canModerateMember>[2]) => canModerateMember(context, target.userId, permission);
  return {
    message: person,
    inviteToServer: person && inviteTargets(state, userId, target.userId).length > 0,
    block: person,
    manageRoles: assignableRoles(context).length > 0 && canChangeMemberRoles(context, target.userId),
    muteLocally: !self,
    kick: may('KickMembers'),
    mute: may('MuteMembers'),
    timeout: may('TimeoutMembers'),
    ban: may('BanMembers'),
    move: may('MoveMembers') && voiceChannelOf(state.channels[serverId], voiceRooms, target.userId) !== null,
  };
}
