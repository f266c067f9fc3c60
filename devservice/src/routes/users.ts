import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Presence } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalString } from '../domain/validate.ts';
import { abs, presenceOf, serverView, sessionUserView, userSummary } from '../domain/views.ts';
import { broadcastPresence, broadcastProfile } from '../domain/events.ts';
import { createUploadSession, objectPath, takeUpload } from './uploads.ts';
import { acceptedFriendIds, directConversationBetween, friendshipBetween } from '../domain/social.ts';

const PRESENCES: Presence[] = ['online', 'idle', 'dnd', 'offline'];

export function registerUserRoutes(r: Router, svc: Service): void {
  const me = (userId: string) => svc.state.users[userId];

  r.get('/api/users/me', ({ userId }) => sessionUserView(svc, me(userId)));

  r.patch('/api/users/me', ({ userId, body }) => {
    const b = objectBody(body);
    const status = optionalString(b, 'status');
    if (status !== undefined && !PRESENCES.includes(status as Presence)) throw badRequest('request.invalid', 'Unknown status.');
    const displayName = optionalString(b, 'displayName', 'request.invalid', 64)?.trim();
    if (displayName !== undefined && displayName.length === 0) throw badRequest('request.invalid', 'The display name cannot be empty.');
    const allowDms = optionalBoolean(b, 'allowDirectMessagesFromNonFriends');
    const user = me(userId);
    const before = presenceOf(svc, user);
    if (status !== undefined) user.status = status as Presence;
    if (allowDms !== undefined) user.allowDirectMessagesFromNonFriends = allowDms;
    if (displayName !== undefined && displayName !== user.displayName) {
      user.displayName = displayName;
      broadcastProfile(svc, user);
    }
    if (presenceOf(svc, user) !== before) broadcastPresence(svc, user);
    return sessionUserView(svc, user);
  });

  r.post('/api/users/me/avatar/upload-session', ({ userId, body }) =>
    createUploadSession(svc, 'avatar', userId, null, body, 'moderation.server_media_invalid'),
  );

  r.post('/api/users/me/avatar/complete', ({ userId, body }) => {
    const upload = takeUpload(svc, objectBody(body).objectKey, 'avatar', userId, null, 'moderation.server_media_invalid');
    upload.consumed = true;
    const user = me(userId);
    user.avatarUrl = objectPath(upload.objectKey);
    broadcastProfile(svc, user);
    return sessionUserView(svc, user);
  });

  r.delete('/api/users/me/avatar', ({ userId }) => {
    const user = me(userId);
    user.avatarUrl = null;
    broadcastProfile(svc, user);
    return sessionUserView(svc, user);
  });

  /** Custom emojis of every server the user belongs to. */
  r.get('/api/users/me/emojis', ({ userId }) =>
    Object.values(svc.state.emojis)
      .filter((e) => svc.member(e.serverId, userId))
      .map((e) => ({
        id: e.id,
        name: e.name,
        imageUrl: abs(svc, e.imageUrl),
        isAnimated: e.isAnimated,
        isExternal: true,
        sourceServerName: svc.state.servers[e.serverId]?.name ?? null,
      })),
  );

  r.get('/api/users/:userId/profile', ({ userId, params }) => {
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
      mutualFriends: friends.map((id) => svc.state.users[id]).filter(Boolean).map((u) => userSummary(svc, u!)),
    };
  });

  r.get('/api/users/:userId/note', ({ userId, params }) => {
    if (!svc.state.users[params.userId]) throw notFound('messages.user_unavailable', 'User not found.');
    return { content: svc.state.notes[`${userId}:${params.userId}`] ?? null };
  });

  r.put('/api/users/:userId/note', ({ userId, body, params }) => {
    if (!svc.state.users[params.userId]) throw notFound('messages.user_unavailable', 'User not found.');
    const content = (optionalString(objectBody(body), 'content', 'request.invalid', 512) ?? '').trim();
    const key = `${userId}:${params.userId}`;
    if (content) svc.state.notes[key] = content;
    else delete svc.state.notes[key];
    return { content: content || null };
  });
}
