import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Override } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalString } from '../domain/validate.ts';
import { abs, categoryView, channelView, serverView } from '../domain/views.ts';
import { operationForbidden, requireChannel, requireServer, requireServerPermission } from '../domain/access.ts';
import { addCategory, addChannel, createServerWithDefaults, createStarterChannels, serverChannels } from '../domain/structure.ts';
import { channelPermissions, isPermission, overridesFor } from '../domain/permissions.ts';
import { layoutChanged, serverChanged, serverMemberIds, toServerMembers } from '../domain/events.ts';
import { createUploadSession, objectPath, takeUpload } from './uploads.ts';
import { readSnapshot } from '../domain/readState.ts';
import { channelGroup, serverGroup } from '../hub/hub.ts';
import { leaveAllVoiceIn } from '../domain/voice.ts';

const MAX_NAME = 100;

function readName(b: Record<string, unknown>, code: string, max = MAX_NAME): string {
  const name = (optionalString(b, 'name', code, 1000) ?? '').trim();
  if (!name) throw badRequest(code, 'The name cannot be empty.');
  if (name.length > max) throw badRequest(code, 'The name is too long.', { max });
  return name;
}

function readOverrides(svc: Service, serverId: string, raw: unknown, scope: 'channel' | 'category', scopeId: string): Override[] {
  if (!Array.isArray(raw)) throw badRequest('request.invalid', '"overrides" must be a list.');
  const seen = new Set<string>();
  const out: Override[] = [];
  for (const item of raw) {
    if (!item || typeof item !== 'object') throw badRequest('request.invalid', 'Each override must be an object.');
    const o = item as Record<string, unknown>;
    const targetType = o.targetType;
    if (targetType !== 'Everyone' && targetType !== 'Role' && targetType !== 'Member') throw badRequest('request.invalid', 'Unknown targetType.');
    const targetRoleId = targetType === 'Role' ? o.targetRoleId : null;
    const targetUserId = targetType === 'Member' ? o.targetUserId : null;
    if (targetType === 'Role' && (typeof targetRoleId !== 'string' || svc.state.roles[targetRoleId]?.serverId !== serverId)) {
      throw badRequest('request.invalid', 'Unknown role in override.');
    }
    if (targetType === 'Member' && (typeof targetUserId !== 'string' || !svc.member(serverId, targetUserId))) {
      throw badRequest('request.invalid', 'Unknown member in override.');
    }
    const allow = Array.isArray(o.allowPermissions) ? o.allowPermissions : [];
    const deny = Array.isArray(o.denyPermissions) ? o.denyPermissions : [];
    if (![...allow, ...deny].every(isPermission)) throw badRequest('request.invalid', 'Unknown permission name.');
    const key = `${targetType}:${targetRoleId ?? ''}:${targetUserId ?? ''}`;
    if (seen.has(key)) throw badRequest('request.invalid', 'Duplicate override target.');
    seen.add(key);
    if (allow.length === 0 && deny.length === 0) continue;
    out.push({
      id: typeof o.id === 'string' && svc.state.overrides[o.id]?.scopeId === scopeId ? o.id : svc.nextId(),
      scope,
      scopeId,
      targetType,
      targetRoleId: (targetRoleId as string | null) ?? null,
      targetUserId: (targetUserId as string | null) ?? null,
      allowPermissions: [...new Set(allow as string[])],
      denyPermissions: [...new Set(deny as string[])].filter((p) => !allow.includes(p)),
    });
  }
  return out;
}

const overrideView = (o: Override) => ({
  id: o.id,
  targetType: o.targetType,
  targetRoleId: o.targetRoleId,
  targetUserId: o.targetUserId,
  allowPermissions: o.allowPermissions,
  denyPermissions: o.denyPermissions,
});

function replaceOverrides(svc: Service, scope: 'channel' | 'category', scopeId: string, list: Override[]): void {
  for (const o of Object.values(svc.state.overrides)) if (o.scope === scope && o.scopeId === scopeId) delete svc.state.overrides[o.id];
  for (const o of list) svc.state.overrides[o.id] = o;
}

/** Drops hub channel groups of members who can no longer see a channel. */
function revokeChannelGroups(svc: Service, serverId: string): void {
  for (const channel of serverChannels(svc, serverId)) {
    for (const userId of serverMemberIds(svc, serverId)) {
      if (!channelPermissions(svc, channel, userId).includes('ViewChannel')) svc.hub.removeUserFromGroup(userId, channelGroup(channel.id));
    }
  }
}

export function deleteServerData(svc: Service, serverId: string): void {
  const s = svc.state;
  for (const c of serverChannels(svc, serverId)) {
    for (const id of s.timelines[c.id] ?? []) delete s.messages[id];
    delete s.timelines[c.id];
    for (const o of Object.values(s.overrides)) if (o.scopeId === c.id) delete s.overrides[o.id];
    delete s.channels[c.id];
  }
  for (const c of Object.values(s.categories)) if (c.serverId === serverId) {
    for (const o of Object.values(s.overrides)) if (o.scopeId === c.id) delete s.overrides[o.id];
    delete s.categories[c.id];
  }
  for (const [k, m] of Object.entries(s.members)) if (m.serverId === serverId) delete s.members[k];
  for (const r of Object.values(s.roles)) if (r.serverId === serverId) delete s.roles[r.id];
  for (const i of Object.values(s.invites)) if (i.serverId === serverId) delete s.invites[i.id];
  for (const e of Object.values(s.emojis)) if (e.serverId === serverId) delete s.emojis[e.id];
  for (const c of Object.values(s.commands)) if (c.serverId === serverId) delete s.commands[c.id];
  for (const b of Object.values(s.bans)) if (b.serverId === serverId) delete s.bans[b.id];
  s.moderationLogs = s.moderationLogs.filter((l) => l.serverId !== serverId);
  for (const n of Object.values(s.notifications)) if (n.serverId === serverId) delete s.notifications[n.id];
  delete s.servers[serverId];
}

export function registerServerRoutes(r: Router, svc: Service): void {
  r.get('/api/servers', ({ userId }) =>
    Object.values(svc.state.servers)
      .filter((s) => svc.member(s.id, userId))
      .sort((a, b) => (svc.member(a.id, userId)!.joinedAt < svc.member(b.id, userId)!.joinedAt ? -1 : 1))
      .map((s) => serverView(svc, s, userId)),
  );

  r.post('/api/servers', ({ userId, body }) => {
    const name = readName(objectBody(body), 'moderation.server_name_required');
    const server = createServerWithDefaults(svc, name, userId);
    createStarterChannels(svc, server.id);
    return serverView(svc, server, userId);
  });

  r.get('/api/servers/:serverId', ({ userId, params }) => serverView(svc, requireServer(svc, params.serverId, userId), userId));

  r.patch('/api/servers/:serverId', ({ userId, params, body }) => {
    const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
    server.name = readName(objectBody(body), 'moderation.server_name_required');
    serverChanged(svc, server.id);
    return serverView(svc, server, userId);
  });

  r.delete('/api/servers/:serverId', ({ userId, params }) => {
    const server = requireServer(svc, params.serverId, userId);
    if (server.ownerId !== userId) throw operationForbidden();
    const members = serverMemberIds(svc, server.id);
    leaveAllVoiceIn(svc, server.id);
    svc.hub.send({ users: members, groups: [serverGroup(server.id)] }, 'ServerRemoved', { serverId: server.id });
    deleteServerData(svc, server.id);
  });

  for (const kind of ['icon', 'background'] as const) {
    const field = kind === 'icon' ? 'iconUrl' : 'backgroundUrl';
    r.post(`/api/servers/:serverId/${kind}/upload-session`, ({ userId, params, body }) => {
      requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      return createUploadSession(svc, kind, userId, params.serverId, body, 'moderation.server_media_invalid');
    });
    r.post(`/api/servers/:serverId/${kind}/complete`, ({ userId, params, body }) => {
      const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      const upload = takeUpload(svc, objectBody(body).objectKey, kind, userId, server.id, 'moderation.server_media_invalid');
      upload.consumed = true;
      server[field] = objectPath(upload.objectKey);
      serverChanged(svc, server.id);
      return serverView(svc, server, userId);
    });
    r.delete(`/api/servers/:serverId/${kind}`, ({ userId, params }) => {
      const server = requireServerPermission(svc, params.serverId, userId, 'ManageServerSettings');
      server[field] = null;
      serverChanged(svc, server.id);
      return serverView(svc, server, userId);
    });
  }

  r.get('/api/servers/:serverId/channels', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    return serverChannels(svc, params.serverId)
      .filter((c) => channelPermissions(svc, c, userId).includes('ViewChannel'))
      .sort((a, b) => a.position - b.position || a.id.localeCompare(b.id))
      .map((c) => channelView(svc, c, userId));
  });

  r.get('/api/servers/:serverId/channels/categories', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    return Object.values(svc.state.categories)
      .filter((c) => c.serverId === params.serverId)
      .sort((a, b) => a.position - b.position || a.id.localeCompare(b.id))
      .map(categoryView);
  });

  r.post('/api/servers/:serverId/channels', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'CreateChannels');
    const b = objectBody(body);
    const name = readName(b, 'request.invalid');
    const type = b.type ?? 'text';
    if (type !== 'text' && type !== 'voice') throw badRequest('request.invalid', '"type" must be "text" or "voice".');
    const categoryId = optionalString(b, 'categoryId') ?? null;
    if (categoryId && svc.state.categories[categoryId]?.serverId !== params.serverId) throw badRequest('request.invalid', 'Unknown category.');
    const topic = optionalString(b, 'topic', 'request.invalid', 1024)?.trim() || null;
    const channel = addChannel(svc, params.serverId, {
      name: type === 'text' ? name.toLowerCase().replace(/\s+/g, '-') : name,
      type,
      topic,
      categoryId,
    });
    layoutChanged(svc, params.serverId);
    return channelView(svc, channel, userId);
  });

  r.patch('/api/servers/:serverId/channels/:channelId', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    const channel = requireChannel(svc, params.channelId, userId, params.serverId);
    const b = objectBody(body);
    if (b.name !== undefined) channel.name = readName(b, 'request.invalid');
    if (b.topic !== undefined) channel.topic = optionalString(b, 'topic', 'request.invalid', 1024)?.trim() || null;
    layoutChanged(svc, params.serverId);
    return channelView(svc, channel, userId);
  });

  r.delete('/api/servers/:serverId/channels/:channelId', ({ userId, params }) => {
    requireServerPermission(svc, params.serverId, userId, 'DeleteChannels');
    const channel = requireChannel(svc, params.channelId, userId, params.serverId);
    leaveAllVoiceIn(svc, params.serverId, channel.id);
    for (const id of svc.state.timelines[channel.id] ?? []) delete svc.state.messages[id];
    delete svc.state.timelines[channel.id];
    for (const o of overridesFor(svc, 'channel', channel.id)) delete svc.state.overrides[o.id];
    for (const n of Object.values(svc.state.notifications)) if (n.channelId === channel.id) delete svc.state.notifications[n.id];
    delete svc.state.channels[channel.id];
    layoutChanged(svc, params.serverId);
  });

  r.post('/api/servers/:serverId/channels/categories', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'CreateChannels');
    const category = addCategory(svc, params.serverId, readName(objectBody(body), 'request.invalid'));
    layoutChanged(svc, params.serverId);
    return categoryView(category);
  });

  const requireCategory = (serverId: string, categoryId: string) => {
    const c = svc.state.categories[categoryId];
    if (!c || c.serverId !== serverId) throw notFound('messages.category_not_found', 'Category not found.');
    return c;
  };

  r.patch('/api/servers/:serverId/channels/categories/:categoryId', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    const c = requireCategory(params.serverId, params.categoryId);
    c.name = readName(objectBody(body), 'request.invalid');
    layoutChanged(svc, params.serverId);
    return categoryView(c);
  });

  r.delete('/api/servers/:serverId/channels/categories/:categoryId', ({ userId, params }) => {
    requireServerPermission(svc, params.serverId, userId, 'DeleteChannels');
    const c = requireCategory(params.serverId, params.categoryId);
    // Channels of a deleted category move to the top level, after what is there.
    let next = Math.max(-1, ...serverChannels(svc, c.serverId).filter((ch) => ch.categoryId === null).map((ch) => ch.position),
      ...Object.values(svc.state.categories).filter((x) => x.serverId === c.serverId).map((x) => x.position)) + 1;
    for (const ch of serverChannels(svc, c.serverId).filter((ch) => ch.categoryId === c.id).sort((a, b) => a.position - b.position)) {
      ch.categoryId = null;
      ch.position = next++;
    }
    for (const o of overridesFor(svc, 'category', c.id)) delete svc.state.overrides[o.id];
    delete svc.state.categories[c.id];
    layoutChanged(svc, params.serverId);
  });

  r.put('/api/servers/:serverId/channels/layout', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'ManageChannelOrder');
    const b = objectBody(body);
    const cats = Array.isArray(b.categories) ? b.categories : [];
    const chans = Array.isArray(b.channels) ? b.channels : [];
    // Validate everything first so that a bad entry changes nothing.
    const catUpdates = cats.map((x) => {
      const o = (x ?? {}) as Record<string, unknown>;
      if (typeof o.id !== 'string' || typeof o.position !== 'number') throw badRequest('request.invalid', 'Each category needs id and position.');
      return { category: requireCategory(params.serverId, o.id), position: o.position };
    });
    const chanUpdates = chans.map((x) => {
      const o = (x ?? {}) as Record<string, unknown>;
      const channel = typeof o.id === 'string' ? svc.state.channels[o.id] : undefined;
      if (!channel || channel.serverId !== params.serverId || typeof o.position !== 'number') throw badRequest('request.invalid', 'Each channel needs a known id and a position.');
      const categoryId = o.categoryId ?? null;
      if (categoryId !== null && (typeof categoryId !== 'string' || svc.state.categories[categoryId]?.serverId !== params.serverId)) {
        throw badRequest('request.invalid', 'Unknown category.');
      }
      return { channel, categoryId: categoryId as string | null, position: o.position };
    });
    for (const u of catUpdates) u.category.position = u.position;
    for (const u of chanUpdates) {
      u.channel.categoryId = u.categoryId;
      u.channel.position = u.position;
    }
    layoutChanged(svc, params.serverId);
  });

  r.get('/api/servers/:serverId/channels/:channelId/permissions', ({ userId, params }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    const channel = requireChannel(svc, params.channelId, userId, params.serverId);
    return overridesFor(svc, 'channel', channel.id).map(overrideView);
  });

  r.put('/api/servers/:serverId/channels/:channelId/permissions', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    const channel = requireChannel(svc, params.channelId, userId, params.serverId);
    const list = readOverrides(svc, params.serverId, objectBody(body).overrides, 'channel', channel.id);
    replaceOverrides(svc, 'channel', channel.id, list);
    revokeChannelGroups(svc, params.serverId);
    layoutChanged(svc, params.serverId);
  });

  r.get('/api/servers/:serverId/categories/:categoryId/permissions', ({ userId, params }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    return overridesFor(svc, 'category', requireCategory(params.serverId, params.categoryId).id).map(overrideView);
  });

  r.put('/api/servers/:serverId/categories/:categoryId/permissions', ({ userId, params, body }) => {
    requireServerPermission(svc, params.serverId, userId, 'EditChannels');
    const c = requireCategory(params.serverId, params.categoryId);
    replaceOverrides(svc, 'category', c.id, readOverrides(svc, params.serverId, objectBody(body).overrides, 'category', c.id));
    revokeChannelGroups(svc, params.serverId);
    layoutChanged(svc, params.serverId);
  });

  r.get('/api/servers/:serverId/read-states', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    return serverChannels(svc, params.serverId)
      .filter((c) => c.type === 'text' && channelPermissions(svc, c, userId).includes('ViewChannel'))
      .map((c) => readSnapshot(svc, c.id, userId));
  });

  r.get('/api/servers/:serverId/commands', ({ userId, params }) => {
    requireServer(svc, params.serverId, userId);
    return Object.values(svc.state.commands)
      .filter((c) => c.serverId === params.serverId)
      .map((c) => {
        const bot = svc.state.users[c.botUserId];
        return { id: c.id, name: c.name, description: c.description, botDisplayName: bot?.displayName ?? 'Bot', botAvatarUrl: abs(svc, bot?.avatarUrl), options: c.options };
      });
  });

  r.put('/api/servers/:serverId/membership/mentions', ({ userId, params, body }) => {
    requireServer(svc, params.serverId, userId);
    const enabled = optionalBoolean(objectBody(body), 'mentionsEnabled');
    if (enabled === undefined) throw badRequest('request.invalid', '"mentionsEnabled" is required.');
    svc.member(params.serverId, userId)!.mentionsEnabled = enabled;
    return { userId, mentionsEnabled: enabled };
  });

  r.delete('/api/servers/:serverId/membership', ({ userId, params }) => {
    const server = requireServer(svc, params.serverId, userId);
    if (server.ownerId === userId) throw badRequest('moderation.owner_cannot_leave', 'The owner cannot leave the server.');
    removeMembership(svc, server.id, userId);
  });

  void toServerMembers;
}

/** Takes a user out of a server: voice, hub groups, membership; tells the others. */
export function removeMembership(svc: Service, serverId: string, userId: string): void {
  leaveAllVoiceIn(svc, serverId, undefined, userId);
  svc.hub.send({ users: [userId] }, 'ServerRemoved', { serverId });
  svc.hub.removeUserFromGroup(userId, serverGroup(serverId));
  for (const c of serverChannels(svc, serverId)) svc.hub.removeUserFromGroup(userId, channelGroup(c.id));
  delete svc.state.members[`${serverId}:${userId}`];
  for (const c of serverChannels(svc, serverId)) delete svc.state.readMarks[`${c.id}:${userId}`];
  toServerMembers(svc, serverId, 'ServerMembersChanged', { serverId });
}
