// The checks by which the client decides which controls to offer. The service enforces every permission
// itself. The names are in permissionNames.ts (the records read them too).
import type { Channel, Member, Role, Server } from './records';
import { compareText } from '../i18n';
import type { Permission } from './permissionNames';

export { PERMISSION_NAMES, isPermission, type Permission } from './permissionNames';

/** The permissions with which a member can be moderated (kick, mute, move, ban, time-out). */
export type ModerationPermission = 'KickMembers' | 'MuteMembers' | 'MoveMembers' | 'BanMembers' | 'TimeoutMembers';

type MaybeServer = Pick<Server, 'ownerId' | 'currentUserPermissions'> | null | undefined;

/** A permission list grants `permission` when it holds it or `Administrator`. */
const grants = (held: readonly string[] | undefined, permission: Permission) =>
  !!held && (held.includes('Administrator') || held.includes(permission));

export function hasServerPermission(server: MaybeServer, permission: Permission, userId: string | null | undefined): boolean {
  if (!server) return false;
  if (userId && server.ownerId === userId) return true;
  return grants(server.currentUserPermissions, permission);
}

export function hasChannelPermission(
  server: MaybeServer,
  channel: Pick<Channel, 'effectivePermissions'> | null | undefined,
  permission: Permission,
  userId: string | null | undefined,
): boolean {
  if (!server || !channel) return false;
  if (userId && server.ownerId === userId) return true;
  return grants(channel.effectivePermissions, permission);
}

/** Pin and delete others' messages: from the channel's own list when the service sent one, and the server's. */
export function canManageMessages(server: MaybeServer, channel: Pick<Channel, 'currentUserPermissions'> | null | undefined): boolean {
  return grants(channel?.currentUserPermissions, 'ManageMessages') || grants(server?.currentUserPermissions, 'ManageMessages');
}

// Role hierarchy: members are compared by their highest role.

/**
 * The member's highest non-default role that exists and passes `accept` (greatest position, ties by name),
 * or null.
 */
export function highestRole(
  member: Pick<Member, 'roleIds'> | null | undefined,
  roles: readonly Role[],
  accept: (role: Role) => boolean = () => true,
): Role | null {
  if (!member || member.roleIds.length === 0) return null;
  let best: Role | null = null;
  for (const role of roles) {
    if (role.isSystemDefault || !member.roleIds.includes(role.id) || !accept(role)) continue;
    if (!best || role.position > best.position || (role.position === best.position && compareText(role.name, best.name) < 0)) {
      best = role;
    }
  }
  return best;
}

/** The position of the member's highest role; 0 without one. */
export function memberRank(member: Pick<Member, 'roleIds'> | null | undefined, roles: readonly Role[]): number {
  return highestRole(member, roles)?.position ?? 0;
}

/**
 * What the hierarchy checks need about one server: the server, its roles and members, and the acting user.
 * Members and ranks are indexed once, so a check over thousands of members costs a lookup each.
 */
export interface Hierarchy {
  server: MaybeServer;
  roles: readonly Role[];
  userId: string | null | undefined;
  member(userId: string | null | undefined): Member | undefined;
  rank(userId: string | null | undefined): number;
}

export function hierarchyOf(
  server: MaybeServer,
  roles: readonly Role[],
  members: readonly Member[],
  userId: string | null | undefined,
): Hierarchy {
  let byUserId: Map<string, Member> | null = null;
  const ranks = new Map<string, number>();
  const member = (id: string | null | undefined) => {
    if (!id) return undefined;
    byUserId ??= new Map(members.map((entry) => [entry.userId, entry]));
    return byUserId.get(id);
  };
  return {
    server,
    roles,
    userId,
    member,
    rank(id) {
      if (!id) return 0;
      let rank = ranks.get(id);
      if (rank === undefined) {
        rank = memberRank(member(id), roles);
        ranks.set(id, rank);
      }
      return rank;
    },
  };
}

function isOwner(context: Hierarchy, userId: string | null | undefined): boolean {
  return !!userId && !!context.server && context.server.ownerId === userId;
}

export function canManageRoles(context: Hierarchy): boolean {
  if (isOwner(context, context.userId)) return true;
  return hasServerPermission(context.server, 'ManageRoles', context.userId) && context.rank(context.userId) > 0;
}

export function canEditRole(context: Hierarchy, role: Role): boolean {
  if (isOwner(context, context.userId)) return true;
  if (!hasServerPermission(context.server, 'ManageRoles', context.userId) || !context.member(context.userId)) return false;
  const rank = context.rank(context.userId);
  return role.isSystemDefault ? rank > 0 : role.position < rank;
}

/** Roles by position descending, then name, without the default role, that the user can edit. */
export function assignableRoles(context: Hierarchy): Role[] {
  return sortRolesDescending(context.roles.filter((role) => !role.isSystemDefault && canEditRole(context, role)));
}

export function sortRolesDescending(roles: readonly Role[]): Role[] {
  return [...roles].sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

export function canChangeMemberRoles(context: Hierarchy, targetUserId: string): boolean {
  const { userId } = context;
  if (isOwner(context, userId)) return true;
  if (!hasServerPermission(context.server, 'ManageRoles', userId) || !context.member(userId)) return false;
  if (targetUserId === userId) return true;
  if (isOwner(context, targetUserId)) return false;
  return context.rank(targetUserId) < context.rank(userId);
}

export function canModerateMember(context: Hierarchy, targetUserId: string, permission: ModerationPermission): boolean {
  const { userId } = context;
  if (permission === 'MoveMembers' && targetUserId === userId) return hasServerPermission(context.server, 'MoveMembers', userId);
  if (isOwner(context, userId)) return targetUserId !== userId;
  if (!context.member(userId) || targetUserId === userId || isOwner(context, targetUserId)) return false;
  if (!hasServerPermission(context.server, permission, userId)) return false;
  return context.rank(targetUserId) < context.rank(userId);
}

/**
 * Whether the composer takes text in the channel: `SendMessages` (or `Administrator`, or owning the server)
 * in the channel's effective permissions. A channel whose permissions did not come with it (an empty list)
 * is left to the service to decide.
 */
export function maySendMessages(
  server: MaybeServer,
  channel: Pick<Channel, 'effectivePermissions'> | null | undefined,
  userId: string | null | undefined,
): boolean {
  if (!server || !channel || channel.effectivePermissions.length === 0) return true;
  return hasChannelPermission(server, channel, 'SendMessages', userId);
}
