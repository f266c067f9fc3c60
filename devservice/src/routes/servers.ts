import type { RequestContext, RouteEntry } from '../core/http.ts';
import { badRequest } from '../core/errors.ts';
import { objectBody, optionalBoolean, readName } from '../domain/validate.ts';
import { abs, serverView } from '../domain/views.ts';
import { operationForbidden, requireServer, requireServerPermission } from '../domain/access.ts';
import { createServerWithDefaults, createStarterChannels, serverChannels } from '../domain/structure.ts';
import { channelPermissions } from '../domain/permissions.ts';
import { serverChanged } from '../domain/events.ts';
import { createUploadSession, objectPath, takeImageUpload } from '../domain/uploads.ts';
import { readSnapshot } from '../domain/readState.ts';
import { deleteServer, removeMembership } from '../domain/removal.ts';
import { participantsOf } from '../domain/voice.ts';

const BASE = '/api/servers/:serverId';

const getAll = ({ svc, userId }: RequestContext) =>
  Object.values(svc.state.servers)
    .filter((s) => svc.member(s.id, userId))
    .sort((a, b) => (svc.member(a.id, userId)!.joinedAt < svc.member(b.id, userId)!.joinedAt ? -1 : 1))
    .map((s) => serverView(svc, s, userId));

function create({ svc, userId, body }: RequestContext) {
  const name = readName(objectBody(body), 'moderation.server_name_required');
  const server = createServerWithDefaults(svc, name, userId);
  createStarterChannels(svc, server.id);
  return serverView(svc, server, userId);
}

const getServer = ({ svc, userId, params }: RequestContext) => serverView(svc, requireServer(svc, params.serverId, userId), userId);

function update({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
  server.name = readName(objectBody(body), 'moderation.server_name_required');
  serverChanged(svc, server.id);
  return serverView(svc, server, userId);
}

function remove({ svc, userId, params }: RequestContext) {
  const server = requireServer(svc, params.serverId, userId);
  if (server.ownerId !== userId) throw operationForbidden();
  deleteServer(svc, server.id);
}

/** Upload session, completion and removal of the server's icon or background image. */
function serverImage(kind: 'icon' | 'background') {
  const field = kind === 'icon' ? 'iconUrl' : 'backgroundUrl';
  return {
    uploadSession({ svc, userId, params, body }: RequestContext) {
      requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      return createUploadSession(svc, kind, userId, params.serverId, body, 'moderation.server_media_invalid');
    },
    complete({ svc, userId, params, body }: RequestContext) {
      const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      const upload = takeImageUpload(svc, objectBody(body).objectKey, kind, userId, server.id);
      upload.consumed = true;
      server[field] = objectPath(upload.objectKey);
      serverChanged(svc, server.id);
      return serverView(svc, server, userId);
    },
    remove({ svc, userId, params }: RequestContext) {
      const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      server[field] = null;
      serverChanged(svc, server.id);
      return serverView(svc, server, userId);
    },
  };
}
const icon = serverImage('icon');
const background = serverImage('background');

function getChannelReadStates({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return serverChannels(svc, params.serverId)
    .filter((c) => c.type === 'text' && channelPermissions(svc, c, userId).includes('ViewChannel'))
    .map((c) => readSnapshot(svc, c.id, userId));
}

function getCommands({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return Object.values(svc.state.commands)
    .filter((c) => c.serverId === params.serverId)
    .map((c) => {
      const bot = svc.state.users[c.botUserId];
      return {
        id: c.id,
        name: c.name,
        description: c.description,
        botDisplayName: bot?.displayName ?? 'Bot',
        botAvatarUrl: abs(svc, bot?.avatarUrl),
        options: c.options,
      };
    });
}

/** Who sits in which voice channel the user can see; empty channels are left out. */
function getVoiceState({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return serverChannels(svc, params.serverId)
    .filter((c) => c.type === 'voice' && channelPermissions(svc, c, userId).includes('ViewChannel'))
    .map((c) => ({ channelId: c.id, participants: participantsOf(svc, 'channel', c.id) }))
    .filter((e) => e.participants.length > 0);
}

function updateOwnMentionPreference({ svc, userId, params, body }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  const enabled = optionalBoolean(objectBody(body), 'mentionsEnabled');
  if (enabled === undefined) throw badRequest('request.invalid', '"mentionsEnabled" is required.');
  svc.member(params.serverId, userId)!.mentionsEnabled = enabled;
  return { userId, mentionsEnabled: enabled };
}

function leave({ svc, userId, params }: RequestContext) {
  const server = requireServer(svc, params.serverId, userId);
  if (server.ownerId === userId) throw badRequest('moderation.owner_cannot_leave', 'The owner cannot leave the server.');
  removeMembership(svc, server.id, userId);
}

export const serverRoutes: RouteEntry[] = [
  ['GET', '/api/servers', getAll],
  ['POST', '/api/servers', create],
  ['GET', BASE, getServer],
  ['PATCH', BASE, update],
  ['DELETE', BASE, remove],
  ['POST', `${BASE}/icon/upload-session`, icon.uploadSession],
  ['POST', `${BASE}/icon/complete`, icon.complete],
  ['DELETE', `${BASE}/icon`, icon.remove],
  ['POST', `${BASE}/background/upload-session`, background.uploadSession],
  ['POST', `${BASE}/background/complete`, background.complete],
  ['DELETE', `${BASE}/background`, background.remove],
  ['GET', `${BASE}/read-states`, getChannelReadStates],
  ['GET', `${BASE}/commands`, getCommands],
  ['GET', `${BASE}/voice-state`, getVoiceState],
  ['PUT', `${BASE}/membership/mentions`, updateOwnMentionPreference],
  ['DELETE', `${BASE}/membership`, leave],
];
