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
