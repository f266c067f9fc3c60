import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, conflict, notFound } from '../core/errors.ts';
import type { Emoji } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalString } from '../domain/validate.ts';
import { abs } from '../domain/views.ts';
import { requireServer, requireServerPermission } from '../domain/access.ts';
import { hasServerPermission } from '../domain/permissions.ts';
import { serverChanged } from '../domain/events.ts';
import { createUploadSession, objectPath, takeImageUpload } from '../domain/uploads.ts';

const BASE = '/api/servers/:serverId/emojis';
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

/** A valid name that no other emoji of the server has. */
function readEmojiName(svc: Service, serverId: string, b: Record<string, unknown>, renamedId: string | null = null): string {
  const name = (optionalString(b, 'name', 'moderation.emoji_name_invalid', 64) ?? '').trim().toLowerCase();
  if (!EMOJI_NAME.test(name)) throw badRequest('moderation.emoji_name_invalid', 'Emoji names use 2 to 32 letters, digits or _.');
  if (Object.values(svc.state.emojis).some((e) => e.serverId === serverId && e.name === name && e.id !== renamedId)) {
    throw conflict('moderation.emoji_name_taken', 'An emoji with this name exists.');
  }
  return name;
}

function requireEmoji(svc: Service, serverId: string, emojiId: string): Emoji {
  const e = svc.state.emojis[emojiId];
  if (!e || e.serverId !== serverId) throw notFound('request.not_found', 'Emoji not found.');
  return e;
}

/** The server's own emojis, then (with UseExternalEmoji) those of the user's other servers, marked external. */
function getEmojis({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  const all = Object.values(svc.state.emojis);
  const own = all.filter((e) => e.serverId === params.serverId).map((e) => emojiView(svc, e));
  if (!hasServerPermission(svc, params.serverId, userId, 'UseExternalEmoji')) return own;
  const external = all.filter((e) => e.serverId !== params.serverId && svc.member(e.serverId, userId)).map((e) => emojiView(svc, e, true));
  return [...own, ...external];
}

function createEmojiUploadSession({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
  return createUploadSession(svc, 'emoji', userId, params.serverId, body, 'moderation.server_media_invalid');
}

function createEmoji({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
  const b = objectBody(body);
  const name = readEmojiName(svc, server.id, b);
  const upload = takeImageUpload(svc, b.objectKey, 'emoji', userId, server.id);
  upload.consumed = true;
  const emoji: Emoji = {
    id: svc.nextId(),
    serverId: server.id,
    name,
    imageUrl: objectPath(upload.objectKey),
    isAnimated: optionalBoolean(b, 'isAnimated') ?? upload.contentType === 'image/gif',
    createdAt: svc.now(),
  };
  svc.state.emojis[emoji.id] = emoji;
  serverChanged(svc, server.id);
  return emojiView(svc, emoji);
}

function updateEmoji({ svc, userId, params, body }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
  const e = requireEmoji(svc, params.serverId, params.emojiId);
  e.name = readEmojiName(svc, params.serverId, objectBody(body), e.id);
  serverChanged(svc, params.serverId);
  return emojiView(svc, e);
}

/** Reactions with the emoji go with it. */
function deleteEmoji({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'ManageCustomEmoji');
  const e = requireEmoji(svc, params.serverId, params.emojiId);
  delete svc.state.emojis[e.id];
  for (const m of Object.values(svc.state.messages)) m.reactions = m.reactions.filter((x) => x.customEmojiId !== e.id);
  serverChanged(svc, params.serverId);
}

export const emojiRoutes: RouteEntry[] = [
  ['GET', BASE, getEmojis],
  ['POST', `${BASE}/upload-session`, createEmojiUploadSession],
  ['POST', BASE, createEmoji],
  ['PATCH', `${BASE}/:emojiId`, updateEmoji],
  ['DELETE', `${BASE}/:emojiId`, deleteEmoji],
];
