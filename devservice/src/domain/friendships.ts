import type { Service } from '../core/service.ts';
import type { Friendship } from '../core/state.ts';
import { directConversationBetween } from './social.ts';
import { notify } from './notifications.ts';
import { toUsers } from './events.ts';

export const friendshipAnswer = (f: Friendship) => ({
  id: f.id,
  requesterId: f.requesterId,
  addresseeId: f.addresseeId,
  status: f.status,
  createdAt: f.createdAt,
  acceptedAt: f.acceptedAt,
});

/** Both sides reload their social overview (and the direct conversation, when there is one). */
export function friendshipUpdated(svc: Service, f: Friendship): void {
  const dm = directConversationBetween(svc, f.requesterId, f.addresseeId);
  toUsers(svc, [f.requesterId, f.addresseeId], 'FriendshipUpdated', {
    friendshipId: f.id,
    status: f.status,
    ...(dm ? { directConversationId: dm.id } : {}),
  });
}

export function sendFriendRequest(svc: Service, fromId: string, toId: string): Friendship {
  const f: Friendship = {
    id: svc.nextId(),
    requesterId: fromId,
    addresseeId: toId,
    status: 'pending',
    createdAt: svc.now(),
    acceptedAt: null,
  };
  svc.state.friendships[f.id] = f;
  const me = svc.state.users[fromId];
  notify(svc, {
    userId: toId,
    type: 'friend_request_received',
    friendshipId: f.id,
    actorId: fromId,
    title: `${me.displayName} sent you a friend request`,
    body: `@${me.username}`,
  });
  friendshipUpdated(svc, f);
  return f;
}

export function acceptFriendRequest(svc: Service, f: Friendship, userId: string): Friendship {
  f.status = 'accepted';
  f.acceptedAt = svc.now();
  const me = svc.state.users[userId];
  notify(svc, {
    userId: f.requesterId,
    type: 'friend_request_accepted',
    friendshipId: f.id,
    actorId: userId,
    title: `${me.displayName} accepted your friend request`,
    body: `@${me.username}`,
  });
  friendshipUpdated(svc, f);
  return f;
}

/** Ends a friendship; each side hears the other's id. */
export function removeFriendship(svc: Service, f: Friendship): void {
  delete svc.state.friendships[f.id];
  toUsers(svc, [f.requesterId], 'FriendshipRemoved', { userId: f.addresseeId });
  toUsers(svc, [f.addresseeId], 'FriendshipRemoved', { userId: f.requesterId });
}
