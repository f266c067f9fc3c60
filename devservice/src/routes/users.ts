import type { RequestContext, RouteEntry } from '../core/http.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Presence } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalString } from '../domain/validate.ts';
import { abs, presenceOf, serverView, sessionUserView, userSummary } from '../domain/views.ts';
import { broadcastPresence, broadcastProfile } from '../domain/events.ts';
import { createUploadSession, objectPath, takeImageUpload } from '../domain/uploads.ts';
import { acceptedFriendIds, directConversationBetween, friendshipBetween } from '../domain/social.ts';

const PRESENCES: Presence[] = ['online', 'idle', 'dnd', 'offline'];

const getMe = ({ svc, userId }: RequestContext) => sessionUserView(svc, svc.state.users[userId]);

function updateMe({ svc, userId, body }: RequestContext) {
  const b = objectBody(body);
  const status = optionalString(b, 'status');
  if (status !== undefined && !PRESENCES.includes(status as Presence)) throw badRequest('request.invalid', 'Unknown status.');
  const displayName = optionalString(b, 'displayName', 'request.invalid', 64)?.trim();
  if (displayName !== undefined && displayName.length === 0) throw badRequest('request.invalid', 'The display name cannot be empty.');
  const allowDms = optionalBoolean(b, 'allowDirectMessagesFromNonFriends');
  const user = svc.state.users[userId];
  const before = presenceOf(svc, user);
  if (status !== undefined) user.status = status as Presence;
  if (allowDms !== undefined) user.allowDirectMessagesFromNonFriends = allowDms;
  if (displayName !== undefined && displayName !== user.displayName) {
    user.displayName = displayName;
    broadcastProfile(svc, user);
  }
  if (presenceOf(svc, user) !== before) broadcastPresence(svc, user);
  return sessionUserView(svc, user);
}

const createAvatarUploadSession = ({ svc, userId, body }: RequestContext) =>
  createUploadSession(svc, 'avatar', userId, null, body, 'moderation.server_media_invalid');

function finalizeAvatarUpload({ svc, userId, body }: RequestContext) {
  const upload = takeImageUpload(svc, objectBody(body).objectKey, 'avatar', userId, null);
  upload.consumed = true;
  const user = svc.state.users[userId];
  user.avatarUrl = objectPath(upload.objectKey);
  broadcastProfile(svc, user);
  return sessionUserView(svc, user);
}

function deleteAvatar({ svc, userId }: RequestContext) {
  const user = svc.state.users[userId];
  user.avatarUrl = null;
  broadcastProfile(svc, user);
  return sessionUserView(svc, user);
}

/** Custom emojis of every server the user belongs to. */
const getEmojis = ({ svc, userId }: RequestContext) =>
  Object.values(svc.state.emojis)
    .filter((e) => svc.member(e.serverId, userId))
    .map((e) => ({
      id: e.id,
      name: e.name,
      imageUrl: abs(svc, e.imageUrl),
      isAnimated: e.isAnimated,
      isExternal: true,
      sourceServerName: svc.state.servers[e.serverId]?.name ?? null,
    }));

function getProfileSummary({ svc, userId, params }: RequestContext) {
  const target = svc.state.users[params.userId];
  if (!target) throw notFound('messages.user_unavailable', 'User not found.');
  const isSelf = target.id === userId;
  const myServers = Object.values(svc.state.servers).filter((s) => svc.member(s.id, userId));
  const servers = myServers.filter((s) => isSelf || svc.member(s.id, target.id));
  const myFriends = new Set(acceptedFriendIds(svc, userId));
  const friends = acceptedFriendIds(svc, target.id).filter((id) => isSelf || myFriends.has(id));
  const friendship = friendshipBetween(svc, userId, target.id);
  return {
    ...userSummary(svc, target),
    id: target.id,
    isBot: target.isBot,
    createdAt: target.createdAt,
    isFriend: friendship?.status === 'accepted',
    friendsSince: friendship?.status === 'accepted' ? friendship.acceptedAt : null,
    friendshipId: friendship?.id ?? null,
    directConversationId: directConversationBetween(svc, userId, target.id)?.id ?? null,
    mutualServers: servers.map((s) => {
      const v = serverView(svc, s, userId);
      return { id: v.id, name: v.name, iconUrl: v.iconUrl, memberCount: v.memberCount };
    }),
    mutualFriends: friends
      .map((id) => svc.state.users[id])
      .filter(Boolean)
      .map((u) => userSummary(svc, u!)),
  };
}

function getNote({ svc, userId, params }: RequestContext) {
  if (!svc.state.users[params.userId]) throw notFound('messages.user_unavailable', 'User not found.');
  return { content: svc.state.notes[`${userId}:${params.userId}`] ?? null };
}

/** Notes are private to their writer; an empty note is removed. */
function saveNote({ svc, userId, body, params }: RequestContext) {
  if (!svc.state.users[params.userId]) throw notFound('messages.user_unavailable', 'User not found.');
  const content = (optionalString(objectBody(body), 'content', 'request.invalid', 512) ?? '').trim();
  const key = `${userId}:${params.userId}`;
  if (content) svc.state.notes[key] = content;
  else delete svc.state.notes[key];
  return { content: content || null };
}

export const userRoutes: RouteEntry[] = [
  ['GET', '/api/users/me', getMe],
  ['PATCH', '/api/users/me', updateMe],
  ['POST', '/api/users/me/avatar/upload-session', createAvatarUploadSession],
  ['POST', '/api/users/me/avatar/complete', finalizeAvatarUpload],
  ['DELETE', '/api/users/me/avatar', deleteAvatar],
  ['GET', '/api/users/me/emojis', getEmojis],
  ['GET', '/api/users/:userId/profile', getProfileSummary],
  ['GET', '/api/users/:userId/note', getNote],
  ['PUT', '/api/users/:userId/note', saveNote],
];
