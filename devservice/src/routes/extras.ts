import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Emoji } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalString } from '../domain/validate.ts';
import { abs } from '../domain/views.ts';
import { operationForbidden, requireServer, requireServerPermission } from '../domain/access.ts';
import { channelPermissions, hasServerPermission } from '../domain/permissions.ts';
import { serverChanged } from '../domain/events.ts';
import { createUploadSession, objectPath, takeUpload } from './uploads.ts';
import { serverChannels } from '../domain/structure.ts';
import { participantsOf } from '../domain/voice.ts';
import { resolvePreview } from '../domain/linkPreviews.ts';

const EMOJI_NAME = /^[a-z0-9_]{2,32}$/;

const emojiView = (svc: Service, e: Emoji, isExternal = false) => ({
  id: e.id,
  name: e.name,
  imageUrl: abs(svc, e.imageUrl),
  isAnimated: e.isAnimated,
  isExternal,
  sourceServerName: svc.state.servers[e.serverId]?.name ?? null,
  createdAt: e.createdAt,
});

function readEmojiName(b: Record<string, unknown>): string {
  const name = (optionalString(b, 'name', 'moderation.server_media_invalid', 64) ?? '').trim().toLowerCase();
  if (!EMOJI_NAME.test(name)) throw badRequest('moderation.server_media_invalid', 'Emoji names use 2 to 32 letters, digits or _.');
  return name;
}

export function registerExtraRoutes(r: Router, svc: Service): void {
  /** The server's own emojis, then (with UseExternalEmoji) those of the user's other servers, marked external. */
  r.get('/api/servers/:serverId/emojis', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    const all = Object.values(svc.state.emojis);
    const own = all.filter((e) => e.serverId === params.serverId).map((e) => emojiView(svc, e));
    if (!hasServerPermission(svc, params.serverId, userId, 'UseExternalEmoji')) return own;
    const external = all.filter((e) => e.serverId !== params.serverId && svc.member(e.serverId, userId)).map((e) => emojiView(svc, e, true));
    return [...own, ...external];
  });

  r.post('/api/servers/:serverId/emojis/upload-session', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
    return createUploadSession(svc, 'emoji', userId, params.serverId, body, 'moderation.server_media_invalid');
  });

  r.post('/api/servers/:serverId/emojis', ({ userId, params, body }) => {
    const server = requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
    const b = objectBody(body);
    const name = readEmojiName(b);
    if (Object.values(svc.state.emojis).some((e) => e.serverId === server.id && e.name === name)) throw badRequest('moderation.server_media_invalid', 'An emoji with this name exists.');
    const upload = takeUpload(svc, b.objectKey, 'emoji', userId, server.id, 'moderation.server_media_invalid');
    upload.consumed = true;
    const emoji: Emoji = { id: svc.nextId(), serverId: server.id, name, imageUrl: objectPath(upload.objectKey), isAnimated: optionalBoolean(b, 'isAnimated') ?? upload.contentType === 'image/gif', createdAt: svc.now() };
    svc.state.emojis[emoji.id] = emoji;
    serverChanged(svc, server.id);
    return emojiView(svc, emoji);
  });

  const requireEmoji = (serverId: string, emojiId: string) => {
    const e = svc.state.emojis[emojiId];
    if (!e || e.serverId !== serverId) throw notFound('request.not_found', 'Emoji not found.');
    return e;
  };

  r.patch('/api/servers/:serverId/emojis/:emojiId', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
    const e = requireEmoji(params.serverId, params.emojiId);
    e.name = readEmojiName(objectBody(body));
    serverChanged(svc, params.serverId);
    return emojiView(svc, e);
  });

  r.delete('/api/servers/:serverId/emojis/:emojiId', ({ userId, params }) => {
    requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
    const e = requireEmoji(params.serverId, params.emojiId);
    delete svc.state.emojis[e.id];
    for (const m of Object.values(svc.state.messages)) m.reactions = m.reactions.filter((x) => x.customEmojiId !== e.id);
    serverChanged(svc, params.serverId);
  });

  r.get('/api/servers/:serverId/voice-state', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    return serverChannels(svc, params.serverId)
      .filter((c) => c.type === 'voice' && channelPermissions(svc, c, userId).includes('ViewChannel'))
      .map((c) => ({ channelId: c.id, participants: participantsOf(svc, 'channel', c.id) }))
      .filter((e) => e.participants.length > 0);
  });

  r.post('/api/link-previews/resolve', async ({ body }) => {
    const url = (optionalString(objectBody(body), 'url', 'request.invalid', 2000) ?? '').trim();
    if (!/^https?:\/\//i.test(url)) throw badRequest('request.invalid', 'Only http and https addresses have previews.');
    const preview = await resolvePreview(url);
    if (!preview) throw notFound('link_previews.unavailable', 'No preview is available for this address.');
    return preview;
  });

  void operationForbidden;
}
