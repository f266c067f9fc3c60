import type { Service } from '../core/service.ts';
import type { User } from '../core/state.ts';
import { abs, presenceOf } from './views.ts';
import { acceptedFriendIds, acquaintances } from './social.ts';
import { serverGroup } from '../hub/hub.ts';

/** PresenceChanged to the user's servers; FriendPresenceChanged to friends. */
export function broadcastPresence(svc: Service, user: User): void {
  const status = presenceOf(svc, user);
  const servers = Object.values(svc.state.members).filter((m) => m.userId === user.id).map((m) => serverGroup(m.serverId));
  svc.hub.send({ groups: servers, users: [user.id] }, 'PresenceChanged', { userId: user.id, status });
  svc.hub.send({ users: acceptedFriendIds(svc, user.id) }, 'FriendPresenceChanged', { userId: user.id, status });
}

export function broadcastProfile(svc: Service, user: User): void {
  svc.hub.send({ users: acquaintances(svc, user.id) }, 'UserProfileUpdated', {
    userId: user.id,
    displayName: user.displayName,
    avatarUrl: abs(svc, user.avatarUrl),
    username: user.username,
  });
}

export function serverMemberIds(svc: Service, serverId: string): string[] {
  return Object.values(svc.state.members).filter((m) => m.serverId === serverId).map((m) => m.userId);
}

/** A server-wide change: every member (whether the server is open or not) and the server group. */
export function toServerMembers(svc: Service, serverId: string, event: string, payload: unknown): void {
  svc.hub.send({ users: serverMemberIds(svc, serverId), groups: [serverGroup(serverId)] }, event, payload);
}

export const serverChanged = (svc: Service, serverId: string) => toServerMembers(svc, serverId, 'ServerUpdated', { serverId });
export const layoutChanged = (svc: Service, serverId: string) => toServerMembers(svc, serverId, 'ChannelLayoutChanged', { serverId });
export const rolesChanged = (svc: Service, serverId: string) => toServerMembers(svc, serverId, 'ServerRolesChanged', { serverId });
export const membersChanged = (svc: Service, serverId: string) => toServerMembers(svc, serverId, 'ServerMembersChanged', { serverId });
