import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, conflict, forbidden, notFound } from '../core/errors.ts';
import type { Friendship } from '../core/state.ts';
import { objectBody, optionalString } from '../domain/validate.ts';
import { abs, userSummary } from '../domain/views.ts';
import { blockedEitherWay, directConversationBetween, friendshipBetween, isBlocked } from '../domain/social.ts';
import { acceptFriendRequest, friendshipAnswer, friendshipUpdated, removeFriendship, sendFriendRequest } from '../domain/friendships.ts';
import { toUsers } from '../domain/events.ts';

function targetUser(svc: Service, body: unknown, userId: string) {
  const id = optionalString(objectBody(body), 'targetUserId');
  const target = id ? svc.state.users[id] : undefined;
  if (!target) throw notFound('messages.user_unavailable', 'User not found.');
  if (target.id === userId) throw badRequest('messages.request_invalid', 'That is you.');
  return target;
}

function pendingRequest(svc: Service, id: string): Friendship {
  const f = svc.state.friendships[id];
  if (!f || f.status !== 'pending') throw notFound('request.not_found', 'Friend request not found.');
  return f;
}

function getOverview({ svc, userId }: RequestContext) {
  const friends: unknown[] = [];
  const incomingRequests: unknown[] = [];
  const outgoingRequests: unknown[] = [];
  for (const f of Object.values(svc.state.friendships)) {
    if (f.requesterId !== userId && f.addresseeId !== userId) continue;
    const otherId = f.requesterId === userId ? f.addresseeId : f.requesterId;
    const other = svc.state.users[otherId];
    if (!other) continue;
    if (f.status === 'accepted') {
      friends.push({
        ...userSummary(svc, other),
        directConversationId: directConversationBetween(svc, userId, otherId)?.id ?? null,
        friendsSince: f.acceptedAt ?? f.createdAt,
      });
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

function search({ svc, userId, query }: RequestContext) {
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
}

/** A request to someone who already asked accepts theirs; a repeated request answers the pending one. */
function sendRequest({ svc, userId, body }: RequestContext) {
  const target = targetUser(svc, body, userId);
  if (target.isBot) throw badRequest('messages.request_invalid', 'Bots cannot be friends.');
  if (blockedEitherWay(svc, userId, target.id))
    throw forbidden('messages.direct_message_blocked', 'A request cannot be sent to this user.');
  const existing = friendshipBetween(svc, userId, target.id);
  if (existing?.status === 'accepted') throw conflict('friends.already_friends', 'You are already friends.');
  if (existing?.status === 'pending') {
    return friendshipAnswer(existing.requesterId === userId ? existing : acceptFriendRequest(svc, existing, userId));
  }
  return friendshipAnswer(sendFriendRequest(svc, userId, target.id));
}

function acceptRequest({ svc, userId, params }: RequestContext) {
  const f = pendingRequest(svc, params.friendshipId);
  if (f.addresseeId !== userId) throw forbidden('messages.operation_forbidden', 'Only the receiver accepts a request.');
  return friendshipAnswer(acceptFriendRequest(svc, f, userId));
}

function rejectRequest({ svc, userId, params }: RequestContext) {
  const f = pendingRequest(svc, params.friendshipId);
  if (f.addresseeId !== userId) throw forbidden('messages.operation_forbidden', 'Only the receiver rejects a request.');
  f.status = 'rejected';
  friendshipUpdated(svc, f);
}

function cancelRequest({ svc, userId, params }: RequestContext) {
  const f = pendingRequest(svc, params.friendshipId);
  if (f.requesterId !== userId) throw forbidden('messages.operation_forbidden', 'Only the sender cancels a request.');
  delete svc.state.friendships[f.id];
  friendshipUpdated(svc, f);
}

function removeFriend({ svc, userId, params }: RequestContext) {
  const f = friendshipBetween(svc, userId, params.userId);
  if (!f || f.status !== 'accepted') throw notFound('request.not_found', 'You are not friends.');
  removeFriendship(svc, f);
}

/** A block ends the friendship and pending requests both ways. */
function blockUser({ svc, userId, body }: RequestContext) {
  const target = targetUser(svc, body, userId);
  if (!isBlocked(svc, userId, target.id)) svc.state.blocks.push({ blockerId: userId, blockedId: target.id, createdAt: svc.now() });
  for (const f of Object.values(svc.state.friendships)) {
    const pair = (f.requesterId === userId && f.addresseeId === target.id) || (f.requesterId === target.id && f.addresseeId === userId);
    if (!pair) continue;
    if (f.status === 'accepted') removeFriendship(svc, f);
    else delete svc.state.friendships[f.id];
  }
  toUsers(svc, [userId, target.id], 'UserBlockUpdated', {});
  return { blockerId: userId, blockedId: target.id };
}

function unblockUser({ svc, userId, params }: RequestContext) {
  const before = svc.state.blocks.length;
  svc.state.blocks = svc.state.blocks.filter((b) => !(b.blockerId === userId && b.blockedId === params.userId));
  if (svc.state.blocks.length === before) throw notFound('request.not_found', 'This user is not blocked.');
  toUsers(svc, [userId, params.userId], 'UserBlockUpdated', {});
}

export const friendRoutes: RouteEntry[] = [
  ['GET', '/api/friends', getOverview],
  ['GET', '/api/friends/search', search],
  ['POST', '/api/friends/requests', sendRequest],
  ['POST', '/api/friends/requests/:friendshipId/accept', acceptRequest],
  ['POST', '/api/friends/requests/:friendshipId/reject', rejectRequest],
  ['DELETE', '/api/friends/requests/:friendshipId', cancelRequest],
  ['DELETE', '/api/friends/:userId', removeFriend],
  ['POST', '/api/friends/blocks', blockUser],
  ['DELETE', '/api/friends/blocks/:userId', unblockUser],
];
