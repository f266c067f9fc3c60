import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Member } from '../core/state.ts';
import { intQuery, objectBody, optionalBoolean, optionalNumber, optionalString, stringList } from '../domain/validate.ts';
import { memberView, roleView } from '../domain/views.ts';
import { operationForbidden, requireServer, requireServerPermission } from '../domain/access.ts';
import {
  canEditRole,
  canModerate,
  hasChannelPermission,
  hasServerPermission,
  isPermission,
  memberRank,
  serverRoles,
  type Permission,
} from '../domain/permissions.ts';
import { membersChanged, rolesChanged, toUsers } from '../domain/events.ts';
import { addRole, serverMembers } from '../domain/structure.ts';
import { removeMembership } from '../domain/removal.ts';
import { joinVoice } from '../domain/voice.ts';

const BASE = '/api/servers/:serverId';

function requireMember(svc: Service, serverId: string, userId: string): Member {
  const m = svc.member(serverId, userId);
  if (!m) throw notFound('moderation.member_not_found', 'The server member could not be found.');
  return m;
}

function moderate(svc: Service, serverId: string, actorId: string, targetId: string, p: Permission): Member {
  requireServer(svc, serverId, actorId);
  const target = requireMember(svc, serverId, targetId);
  if (!canModerate(svc, serverId, actorId, targetId, p)) throw operationForbidden();
  return target;
}

function log(
  svc: Service,
  serverId: string,
  actionType: string,
  actorId: string,
  targetId: string | null,
  reason: string | null = null,
): void {
  svc.state.moderationLogs.push({ id: svc.nextId(), serverId, actionType, actorId, targetId, reason, createdAt: svc.now() });
}

function sortedMembers(svc: Service, serverId: string): Member[] {
  const name = (m: Member) => (m.nickname ?? svc.state.users[m.userId]?.displayName ?? '').toLocaleLowerCase();
  return serverMembers(svc, serverId).sort((a, b) => name(a).localeCompare(name(b)) || a.userId.localeCompare(b.userId));
}

function getMembers({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return sortedMembers(svc, params.serverId).map((m) => memberView(svc, m));
}

/** Pages in name order; the cursor is the opaque offset of the next page. */
function getMemberDirectoryPage({ svc, userId, params, query }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  const limit = intQuery(query, 'limit', 120, 1, 200);
  const cursor = query.get('cursor');
  let offset = 0;
  if (cursor) {
    const decoded = Number(Buffer.from(cursor, 'base64url').toString('utf8').replace(/^o:/, ''));
    if (!Buffer.from(cursor, 'base64url').toString('utf8').startsWith('o:') || !Number.isInteger(decoded) || decoded < 0) {
      throw badRequest('moderation.member_list_cursor_invalid', 'The member list cursor is invalid.');
    }
    offset = decoded;
  }
  const all = sortedMembers(svc, params.serverId);
  const page = all.slice(offset, offset + limit);
  const next = offset + limit < all.length ? Buffer.from(`o:${offset + limit}`).toString('base64url') : null;
  return { members: page.map((m) => memberView(svc, m)), nextCursor: next };
}

function kickMember({ svc, userId, params }: RequestContext) {
  moderate(svc, params.serverId, userId, params.userId, 'KickMembers');
  removeMembership(svc, params.serverId, params.userId);
  log(svc, params.serverId, 'kick', userId, params.userId);
}

function updateMemberRoles({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageRoles');
  const target = requireMember(svc, params.serverId, params.userId);
  const roleIds = [...new Set(stringList(objectBody(body), 'roleIds'))];
  const roles = serverRoles(svc, server.id);
  for (const id of roleIds) {
    const role = roles.find((x) => x.id === id);
    if (!role || role.isSystemDefault) throw badRequest('request.invalid', 'Unknown role.');
  }
  const isOwner = server.ownerId === userId;
  if (!isOwner) {
    if (target.userId === server.ownerId) throw operationForbidden();
    if (target.userId !== userId && memberRank(svc, server.id, target.userId) >= memberRank(svc, server.id, userId))
      throw operationForbidden();
    // Only roles below the actor may be given or taken.
    const changed = [...roleIds.filter((id) => !target.roleIds.includes(id)), ...target.roleIds.filter((id) => !roleIds.includes(id))];
    for (const id of changed) if (!canEditRole(svc, server.id, userId, svc.state.roles[id])) throw operationForbidden();
  }
  target.roleIds = roleIds;
  log(svc, server.id, 'member_roles_updated', userId, target.userId);
  membersChanged(svc, server.id);
}

/** Sets a member's server mute or text mute, logs it and tells the member. */
function setMute(
  { svc, userId, params, body }: RequestContext,
  flag: 'isMuted' | 'isTextMuted',
  event: string,
  logs: [on: string, off: string],
) {
  const target = moderate(svc, params.serverId, userId, params.userId, 'MuteMembers');
  const value = optionalBoolean(objectBody(body), flag);
  if (value === undefined) throw badRequest('request.invalid', `"${flag}" is required.`);
  target[flag] = value;
  log(svc, params.serverId, value ? logs[0] : logs[1], userId, target.userId);
  toUsers(svc, [target.userId], event, { serverId: params.serverId, [flag]: value });
}

function updateMemberMute(ctx: RequestContext) {
  setMute(ctx, 'isMuted', 'ServerMuteStateChanged', ['mute', 'member_unmuted']);
  membersChanged(ctx.svc, ctx.params.serverId);
}

/** Text mute: bars a member from writing (the client learns it from the hub only). */
const updateMemberTextMute = (ctx: RequestContext) =>
  setMute(ctx, 'isTextMuted', 'ServerTextMuteStateChanged', ['member_text_muted', 'member_text_unmuted']);

function applyMemberTimeout({ svc, userId, params, body }: RequestContext) {
  const target = moderate(svc, params.serverId, userId, params.userId, 'TimeoutMembers');
  const b = objectBody(body);
  const minutes = optionalNumber(b, 'durationMinutes', 'moderation.timeout_duration_invalid');
  const until = optionalString(b, 'untilUtc', 'moderation.timeout_duration_invalid');
  const reason = optionalString(b, 'reason', 'request.invalid', 512)?.trim() || null;
  let end: number;
  if (minutes !== undefined && until === undefined) {
    if (minutes <= 0 || minutes > 28 * 24 * 60) throw badRequest('moderation.timeout_duration_invalid', 'Choose a valid timeout duration.');
    end = Date.now() + minutes * 60_000;
  } else if (until !== undefined && minutes === undefined) {
    end = Date.parse(until);
    if (!Number.isFinite(end) || end <= Date.now() || end > Date.now() + 28 * 24 * 3600_000) {
      throw badRequest('moderation.timeout_duration_invalid', 'Choose a valid timeout duration.');
    }
  } else {
    throw badRequest('moderation.timeout_duration_invalid', 'Give either durationMinutes or untilUtc.');
  }
  applyTimeout(svc, params.serverId, target, new Date(end).toISOString(), userId, reason);
}

function clearMemberTimeout({ svc, userId, params }: RequestContext) {
  const target = moderate(svc, params.serverId, userId, params.userId, 'TimeoutMembers');
  applyTimeout(svc, params.serverId, target, null, userId, null);
}

function applyTimeout(svc: Service, serverId: string, target: Member, until: string | null, actorId: string, reason: string | null): void {
  target.timedOutUntil = until;
  log(svc, serverId, until ? 'timeout' : 'timeout_cleared', actorId, target.userId, reason);
  toUsers(svc, [target.userId], 'ServerTimeoutStateChanged', { serverId, userId: target.userId, timedOutUntil: until });
  membersChanged(svc, serverId);
}

function applyMemberBan({ svc, userId, params, body }: RequestContext) {
  moderate(svc, params.serverId, userId, params.userId, 'BanMembers');
  const reason = optionalString(objectBody(body), 'reason', 'request.invalid', 512)?.trim() || null;
  for (const b of Object.values(svc.state.bans))
    if (b.serverId === params.serverId && b.userId === params.userId && b.isActive) b.isActive = false;
  const ban = {
    id: svc.nextId(),
    serverId: params.serverId,
    userId: params.userId,
    actorId: userId,
    reason,
    isActive: true,
    createdAt: svc.now(),
    liftedAt: null,
  };
  svc.state.bans[ban.id] = ban;
  log(svc, params.serverId, 'ban', userId, params.userId, reason);
  toUsers(svc, [params.userId], 'ServerBanStateChanged', { serverId: params.serverId, userId: params.userId, isActive: true });
  removeMembership(svc, params.serverId, params.userId);
}

function clearMemberBan({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'BanMembers');
  const active = Object.values(svc.state.bans).filter((b) => b.serverId === params.serverId && b.userId === params.userId && b.isActive);
  if (active.length === 0) throw notFound('moderation.ban_not_found', 'This user is not banned from the server.');
  for (const b of active) {
    b.isActive = false;
    b.liftedAt = svc.now();
  }
  log(svc, params.serverId, 'ban_lifted', userId, params.userId);
  toUsers(svc, [params.userId], 'ServerBanStateChanged', { serverId: params.serverId, userId: params.userId, isActive: false });
}

function moveMemberVoiceChannel({ svc, userId, params, body }: RequestContext) {
  const server = requireServer(svc, params.serverId, userId);
  const target = requireMember(svc, server.id, params.userId);
  if (target.userId === userId) {
    if (!hasServerPermission(svc, server.id, userId, 'MoveMembers')) throw operationForbidden();
  } else if (!canModerate(svc, server.id, userId, target.userId, 'MoveMembers')) {
    throw operationForbidden();
  }
  const channelId = optionalString(objectBody(body), 'channelId');
  const channel = channelId ? svc.state.channels[channelId] : undefined;
  // A channel the mover cannot see reads as unknown, like everywhere else.
  if (!channel || channel.serverId !== server.id || !hasChannelPermission(svc, channel, userId, 'ViewChannel')) {
    throw notFound('moderation.move_target_channel_not_found', 'The destination voice channel could not be found.');
  }
  if (channel.type !== 'voice') throw badRequest('moderation.move_target_channel_invalid', 'The destination is not a voice channel.');
  // The member lands where they could have joined themselves.
  if (!hasChannelPermission(svc, channel, target.userId, 'ViewChannel') || !hasChannelPermission(svc, channel, target.userId, 'Connect')) {
    throw badRequest('moderation.move_target_channel_invalid', 'The member may not join the destination channel.');
  }
  const session = svc.voice.get(target.userId);
  if (!session || session.scope !== 'channel' || session.serverId !== server.id) {
    throw badRequest('moderation.move_target_member_not_in_voice', 'The member is not in voice.');
  }
  log(svc, server.id, 'member_moved', userId, target.userId);
  // The member's client rejoins the target room itself; the service moves its record now.
  toUsers(svc, [target.userId], 'VoiceChannelMoveRequested', {
    serverId: server.id,
    fromChannelId: session.roomId,
    toChannelId: channel.id,
  });
  joinVoice(svc, target.userId, 'channel', channel.id, server.id, {
    canPublishMicrophone: !target.isMuted && hasChannelPermission(svc, channel, target.userId, 'Speak'),
    canShareScreen: hasChannelPermission(svc, channel, target.userId, 'Stream'),
  });
}

function getBans({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'BanMembers');
  return Object.values(svc.state.bans)
    .filter((b) => b.serverId === params.serverId)
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1))
    .map((b) => {
      const u = svc.state.users[b.userId];
      return {
        id: b.id,
        userId: b.userId,
        username: u?.username ?? '',
        displayName: u?.displayName ?? '',
        actorDisplayName: svc.state.users[b.actorId]?.displayName ?? '',
        reason: b.reason,
        isActive: b.isActive,
        createdAt: b.createdAt,
        liftedAt: b.liftedAt,
      };
    });
}

function getModerationLogs({ svc, userId, params }: RequestContext) {
  const server = requireServer(svc, params.serverId, userId);
  const allowed = ['KickMembers', 'BanMembers', 'MuteMembers', 'TimeoutMembers', 'ManageRoles'] as const;
  if (!allowed.some((p) => hasServerPermission(svc, server.id, userId, p))) throw operationForbidden();
  return svc.state.moderationLogs
    .filter((l) => l.serverId === server.id)
    .slice()
    .reverse()
    .map((l) => ({
      id: l.id,
      actionType: l.actionType,
      actorDisplayName: svc.state.users[l.actorId]?.displayName ?? '',
      targetDisplayName: l.targetId ? (svc.state.users[l.targetId]?.displayName ?? '') : null,
      reason: l.reason,
      createdAt: l.createdAt,
    }));
}

function getRoles({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  return serverRoles(svc, params.serverId)
    .sort((a, b) => b.position - a.position || a.name.localeCompare(b.name))
    .map((role) => roleView(svc, role));
}

function createRole({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageRoles');
  if (server.ownerId !== userId && memberRank(svc, server.id, userId) <= 0) throw operationForbidden();
  const b = objectBody(body);
  const name = optionalString(b, 'name', 'request.invalid', 100)?.trim() || 'new role';
  // A new role sits just above the default role, below every existing one.
  for (const role of serverRoles(svc, server.id)) if (!role.isSystemDefault) role.position += 1;
  const role = addRole(svc, server.id, { name, position: 1 });
  log(svc, server.id, 'role_created', userId, null);
  rolesChanged(svc, server.id);
  return roleView(svc, role);
}

function updateRole({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageRoles');
  const role = svc.state.roles[params.roleId];
  if (!role || role.serverId !== server.id) throw notFound('request.not_found', 'Role not found.');
  if (!canEditRole(svc, server.id, userId, role)) throw operationForbidden();
  const b = objectBody(body);
  const name = optionalString(b, 'name', 'request.invalid', 100);
  const colorHex = b.colorHex === null ? null : optionalString(b, 'colorHex', 'request.invalid', 16);
  if (colorHex && !/^#[0-9a-fA-F]{6}$/.test(colorHex)) throw badRequest('request.invalid', 'colorHex must look like #RRGGBB.');
  let permissions: string[] | undefined;
  if (b.permissions !== undefined) {
    permissions = stringList(b, 'permissions');
    if (!permissions.every(isPermission)) throw badRequest('request.invalid', 'Unknown permission name.');
    // Nobody but the owner grants what they do not hold themselves.
    if (server.ownerId !== userId && !hasServerPermission(svc, server.id, userId, 'Administrator')) {
      const added = permissions.filter((p) => !role.permissions.includes(p));
      if (added.some((p) => !hasServerPermission(svc, server.id, userId, p as Permission))) throw operationForbidden();
    }
  }
  const displaySeparately = optionalBoolean(b, 'displaySeparately');
  const mentionable = optionalBoolean(b, 'mentionable');
  if (name !== undefined && !role.isSystemDefault) {
    if (!name.trim()) throw badRequest('request.invalid', 'The role name cannot be empty.');
    role.name = name.trim();
  }
  if (b.colorHex !== undefined) role.colorHex = colorHex ? colorHex.toUpperCase() : null;
  if (permissions) role.permissions = [...new Set(permissions)];
  if (displaySeparately !== undefined) role.displaySeparately = displaySeparately;
  if (mentionable !== undefined) role.mentionable = mentionable;
  log(svc, server.id, 'role_updated', userId, null);
  rolesChanged(svc, server.id);
  return roleView(svc, role);
}

function deleteRole({ svc, userId, params }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageRoles');
  const role = svc.state.roles[params.roleId];
  if (!role || role.serverId !== server.id) throw notFound('request.not_found', 'Role not found.');
  if (role.isSystemDefault) throw badRequest('request.invalid', 'The default role cannot be deleted.');
  if (!canEditRole(svc, server.id, userId, role)) throw operationForbidden();
  for (const m of serverMembers(svc, server.id)) m.roleIds = m.roleIds.filter((id) => id !== role.id);
  for (const o of Object.values(svc.state.overrides)) if (o.targetRoleId === role.id) delete svc.state.overrides[o.id];
  delete svc.state.roles[role.id];
  log(svc, server.id, 'role_deleted', userId, null);
  rolesChanged(svc, server.id);
}

/** `roleIds` from highest to lowest; the default role stays at the bottom. */
function reorderRoles({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'ManageRoles');
  const ids = stringList(objectBody(body), 'roleIds');
  const movable = serverRoles(svc, server.id).filter((x) => !x.isSystemDefault);
  const given = ids.filter((id) => svc.state.roles[id] && !svc.state.roles[id].isSystemDefault);
  if (given.some((id) => svc.state.roles[id].serverId !== server.id) || new Set(given).size !== movable.length) {
    throw badRequest('request.invalid', 'roleIds must list every role of the server once.');
  }
  const newPos = new Map(given.map((id, i) => [id, given.length - i]));
  if (server.ownerId !== userId) {
    // Roles at or above the actor keep their places.
    const rank = memberRank(svc, server.id, userId);
    for (const role of movable) {
      if (role.position >= rank && newPos.get(role.id) !== role.position) throw operationForbidden();
      if (role.position < rank && newPos.get(role.id)! >= rank) throw operationForbidden();
    }
  }
  for (const role of movable) role.position = newPos.get(role.id)!;
  rolesChanged(svc, server.id);
}

export const memberRoutes: RouteEntry[] = [
  ['GET', `${BASE}/members`, getMembers],
  ['GET', `${BASE}/members/directory`, getMemberDirectoryPage],
  ['DELETE', `${BASE}/members/:userId`, kickMember],
  ['PUT', `${BASE}/members/:userId/roles`, updateMemberRoles],
  ['PUT', `${BASE}/members/:userId/mute`, updateMemberMute],
  ['PUT', `${BASE}/members/:userId/text-mute`, updateMemberTextMute],
  ['PUT', `${BASE}/members/:userId/timeout`, applyMemberTimeout],
  ['DELETE', `${BASE}/members/:userId/timeout`, clearMemberTimeout],
  ['PUT', `${BASE}/members/:userId/ban`, applyMemberBan],
  ['DELETE', `${BASE}/members/:userId/ban`, clearMemberBan],
  ['PUT', `${BASE}/members/:userId/voice-channel`, moveMemberVoiceChannel],
  ['GET', `${BASE}/bans`, getBans],
  ['GET', `${BASE}/moderation/logs`, getModerationLogs],
  ['GET', `${BASE}/roles`, getRoles],
  ['POST', `${BASE}/roles`, createRole],
  ['PATCH', `${BASE}/roles/:roleId`, updateRole],
  ['DELETE', `${BASE}/roles/:roleId`, deleteRole],
  ['PUT', `${BASE}/roles/order`, reorderRoles],
];
