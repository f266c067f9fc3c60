import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, conflict, forbidden, notFound } from '../core/errors.ts';
import type { Friendship } from '../core/state.ts';
import { objectBody, optionalString } from '../domain/validate.ts';
import { abs, userSummary } from '../domain/views.ts';
import { blockedEitherWay, directConversationBetween, friendshipBetween, isBlocked } from '../domain/social.ts';
import { notify } from '../domain/notifications.ts';

const friendshipAnswer = (f: Friendship) => ({
  id: f.id,
  requesterId: f.requesterId,
  addresseeId: f.addresseeId,
  status: f.status,
  createdAt: f.createdAt,
  acceptedAt: f.acceptedAt,
});

export function socialOverview(svc: Service, userId: string) {
  const friends: unknown[] = [];
  const incomingRequests: unknown[] = [];
  const outgoingRequests: unknown[] = [];
  for (const f of Object.values(svc.state.friendships)) {
    if (f.requesterId !== userId && f.addresseeId !== userId) continue;
    const otherId = f.requesterId === userId ? f.addresseeId : f.requesterId;
    const other = svc.state.users[otherId];
    if (!other) continue;
    if (f.status === 'accepted') {
      friends.push({ ...userSummary(svc, other), directConversationId: directConversationBetween(svc, userId, otherId)?.id ?? null, friendsSince: f.acceptedAt ?? f.createdAt });
    } else if (f.status === 'pending') {
      const entry = { friendshipId: f.id, user: userSummary(svc, other), createdAt: f.createdAt };
      (f.addresseeId === userId ? incomingRequests : outgoingRequests).push(entry);
    }
  }
  const blockView = (id: string, at: string) => {
    const u = svc.state.users[id];
    return { userId: id, username: u?.username ?? '', displayName: u?.displayName ?? '', avatarUrl: abs(svc, u?.avatarUrl), blockedAt: at };
  };
  return {
    friends,
    incomingRequests,
    outgoingRequests,
    blockedUsers: svc.state.blocks.filter((b) => b.blockerId === userId).map((b) => blockView(b.blockedId, b.createdAt)),
    blockedByUsers: svc.state.blocks.filter((b) => b.blockedId === userId).map((b) => blockView(b.blockerId, b.createdAt)),
  };
}

function friendshipUpdated(svc: Service, f: Friendship): void {
  const dm = directConversationBetween(svc, f.requesterId, f.addresseeId);
  svc.hub.send({ users: [f.requesterId, f.addresseeId] }, 'FriendshipUpdated', { friendshipId: f.id, status: f.status, ...(dm ? { directConversationId: dm.id } : {}) });
}

function targetUser(svc: Service, body: unknown, userId: string) {
  const id = optionalString(objectBody(body), 'targetUserId');
  const target = id ? svc.state.users[id] : undefined;
  if (!target) throw notFound('messages.user_unavailable', 'User not found.');
  if (target.id === userId) throw badRequest('messages.request_invalid', 'That is you.');
  return target;
}

function pendingFor(svc: Service, id: string): Friendship {
  const f = svc.state.friendships[id];
  if (!f || f.status !== 'pending') throw notFound('request.not_found', 'Friend request not found.');
  return f;
}

export function registerFriendRoutes(r: Router, svc: Service): void {
  r.get('/api/friends', ({ userId }) => socialOverview(svc, userId));

  r.get('/api/friends/search', ({ userId, query }) => {
    const q = (query.get('q') ?? '').trim().toLocaleLowerCase();
    if (q.length < 2) return [];
    return Object.values(svc.state.users)
      .filter((u) => u.id !== userId && !u.isBot && !isBlocked(svc, u.id, userId))
      .filter((u) => u.username.includes(q) || u.displayName.toLocaleLowerCase().includes(q))
      .slice(0, 25)
      .map((u) => {
        const f = friendshipBetween(svc, userId, u.id);
        let relationshipState = 'none';
        if (isBlocked(svc, userId, u.id)) relationshipState = 'blocked';
        else if (f?.status === 'accepted') relationshipState = 'friends';
        else if (f?.status === 'pending') relationshipState = f.addresseeId === userId ? 'incoming' : 'outgoing';
        else if (f?.status === 'rejected') relationshipState = 'rejected';
        return { ...userSummary(svc, u), relationshipState, friendshipId: f?.status === 'pending' ? f.id : null };
      });
  });

  r.post('/api/friends/requests', ({ userId, body }) => {
    const target = targetUser(svc, body, userId);
    if (target.isBot) throw badRequest('messages.request_invalid', 'Bots cannot be friends.');
    if (blockedEitherWay(svc, userId, target.id)) throw forbidden('messages.direct_message_blocked', 'A request cannot be sent to this user.');
    const existing = friendshipBetween(svc, userId, target.id);
    if (existing?.status === 'accepted') throw conflict('friends.already_friends', 'You are already friends.');
    if (existing?.status === 'pending') {
      if (existing.requesterId === userId) return friendshipAnswer(existing);
      return acceptRequest(svc, existing, userId);
    }
    const f: Friendship = { id: svc.nextId(), requesterId: userId, addresseeId: target.id, status: 'pending', createdAt: svc.now(), acceptedAt: null };
    svc.state.friendships[f.id] = f;
    const me = svc.state.users[userId];
    notify(svc, { userId: target.id, type: 'friend_request_received', friendshipId: f.id, actorId: userId, title: `${me.displayName} sent you a friend request`, body: `@${me.username}` });
    friendshipUpdated(svc, f);
    return friendshipAnswer(f);
  });

  r.post('/api/friends/requests/:friendshipId/accept', ({ userId, params }) => {
    const f = pendingFor(svc, params.friendshipId);
    if (f.addresseeId !== userId) throw forbidden('messages.operation_forbidden', 'Only the receiver accepts a request.');
    return acceptRequest(svc, f, userId);
  });

  r.post('/api/friends/requests/:friendshipId/reject', ({ userId, params }) => {
    const f = pendingFor(svc, params.friendshipId);
    if (f.addresseeId !== userId) throw forbidden('messages.operation_forbidden', 'Only the receiver rejects a request.');
    f.status = 'rejected';
    friendshipUpdated(svc, f);
  });

  r.delete('/api/friends/requests/:friendshipId', ({ userId, params }) => {
    const f = pendingFor(svc, params.friendshipId);
    if (f.requesterId !== userId) throw forbidden('messages.operation_forbidden', 'Only the sender cancels a request.');
    delete svc.state.friendships[f.id];
    friendshipUpdated(svc, f);
  });

  r.delete('/api/friends/:userId', ({ userId, params }) => {
    const f = friendshipBetween(svc, userId, params.userId);
    if (!f || f.status !== 'accepted') throw notFound('request.not_found', 'You are not friends.');
    removeFriendship(svc, f);
  });

  r.post('/api/friends/blocks', ({ userId, body }) => {
    const target = targetUser(svc, body, userId);
    if (!isBlocked(svc, userId, target.id)) svc.state.blocks.push({ blockerId: userId, blockedId: target.id, createdAt: svc.now() });
    for (const f of Object.values(svc.state.friendships)) {
      const pair = (f.requesterId === userId && f.addresseeId === target.id) || (f.requesterId === target.id && f.addresseeId === userId);
      if (!pair) continue;
      if (f.status === 'accepted') removeFriendship(svc, f);
      else delete svc.state.friendships[f.id];
    }
    svc.hub.send({ users: [userId, target.id] }, 'UserBlockUpdated', {});
    return { blockerId: userId, blockedId: target.id };
  });

  r.delete('/api/friends/blocks/:userId', ({ userId, params }) => {
    const before = svc.state.blocks.length;
    svc.state.blocks = svc.state.blocks.filter((b) => !(b.blockerId === userId && b.blockedId === params.userId));
    if (svc.state.blocks.length === before) throw notFound('request.not_found', 'This user is not blocked.');
    svc.hub.send({ users: [userId, params.userId] }, 'UserBlockUpdated', {});
  });
}

function acceptRequest(svc: Service, f: Friendship, userId: string) {
  f.status = 'accepted';
  f.acceptedAt = svc.now();
  const me = svc.state.users[userId];
  notify(svc, { userId: f.requesterId, type: 'friend_request_accepted', friendshipId: f.id, actorId: userId, title: `${me.displayName} accepted your friend request`, body: `@${me.username}` });
  friendshipUpdated(svc, f);
  return friendshipAnswer(f);
}

function removeFriendship(svc: Service, f: Friendship): void {
  delete svc.state.friendships[f.id];
  svc.hub.send({ users: [f.requesterId] }, 'FriendshipRemoved', { userId: f.addresseeId });
  svc.hub.send({ users: [f.addresseeId] }, 'FriendshipRemoved', { userId: f.requesterId });
}
