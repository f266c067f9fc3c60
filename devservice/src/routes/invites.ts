import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { ApiError, badRequest, conflict, forbidden, notFound } from '../core/errors.ts';
import { inviteCode } from '../core/ids.ts';
import type { Invite } from '../core/state.ts';
import { objectBody, optionalBoolean, optionalNumber, optionalString } from '../domain/validate.ts';
import { abs, inviteView, memberCount, messageView, serverView } from '../domain/views.ts';
import { operationForbidden, requireServer, requireServerPermission } from '../domain/access.ts';
import { hasServerPermission } from '../domain/permissions.ts';
import { addMember } from '../domain/structure.ts';
import { membersChanged } from '../domain/events.ts';
import { areFriends, blockedEitherWay } from '../domain/social.ts';
import { openDirectConversation, postConversationMessage } from '../domain/conversations.ts';
import { newMessage } from '../domain/messaging.ts';

export const INVITE_MESSAGE_PREFIX = 'vesmaro-invite:';

function newInvite(svc: Service, serverId: string, creatorId: string, expiresInHours: number | null, maxUses: number | null): Invite {
  let code = inviteCode();
  while (Object.values(svc.state.invites).some((i) => i.code === code)) code = inviteCode();
  const invite: Invite = {
    id: svc.nextId(),
    code,
    serverId,
    creatorId,
    useCount: 0,
    maxUses,
    expiresAt: expiresInHours === null ? null : new Date(Date.now() + expiresInHours * 3600_000).toISOString(),
    createdAt: svc.now(),
  };
  svc.state.invites[invite.id] = invite;
  return invite;
}

function byCode(svc: Service, code: string): Invite {
  const invite = Object.values(svc.state.invites).find((i) => i.code === code);
  if (!invite) throw notFound('invites.not_found', 'Invite not found.');
  if (!svc.state.servers[invite.serverId]) throw notFound('invites.server_not_found', 'The server behind this invite could not be found.');
  return invite;
}

function createInvite({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'CreateInvites');
  const b = objectBody(body);
  const unlimited = optionalBoolean(b, 'isUnlimited', 'invites.expiry_invalid') ?? false;
  const hours =
    b.expiresInHours === null ? null : (optionalNumber(b, 'expiresInHours', 'invites.expiry_invalid') ?? (unlimited ? null : 24));
  if (hours !== null && (hours <= 0 || hours > 24 * 30)) throw badRequest('invites.expiry_invalid', 'The invite expiry is invalid.');
  const maxUses = optionalNumber(b, 'maxUses', 'invites.max_uses_invalid') ?? null;
  if (maxUses !== null && (!Number.isInteger(maxUses) || maxUses < 1 || maxUses > 1000))
    throw badRequest('invites.max_uses_invalid', 'The usage limit is invalid.');
  const permanent = unlimited || hours === null;
  if (permanent && !hasServerPermission(svc, server.id, userId, 'ManageInvites')) throw operationForbidden();
  return inviteView(svc, newInvite(svc, server.id, userId, permanent ? null : hours, maxUses));
}

function getInvites({ svc, userId, params }: RequestContext) {
  requireServerPermission(svc, params.serverId, userId, 'ManageInvites');
  return Object.values(svc.state.invites)
    .filter((i) => i.serverId === params.serverId)
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1))
    .map((i) => inviteView(svc, i));
}

function deleteInvite({ svc, userId, params }: RequestContext) {
  requireServer(svc, params.serverId, userId);
  const invite = svc.state.invites[params.inviteId];
  if (!invite || invite.serverId !== params.serverId) throw notFound('invites.not_found', 'Invite not found.');
  if (invite.creatorId !== userId && !hasServerPermission(svc, params.serverId, userId, 'ManageInvites')) throw operationForbidden();
  delete svc.state.invites[invite.id];
}

/** A 24-hour invite posted as `vesmaro-invite:<code>` into the direct conversation (opened when missing). */
function sendDirectInvite({ svc, userId, params, body }: RequestContext) {
  const server = requireServerPermission(svc, params.serverId, userId, 'CreateInvites');
  const targetId = optionalString(objectBody(body), 'targetUserId');
  const target = targetId ? svc.state.users[targetId] : undefined;
  if (!target) throw notFound('invites.target_user_not_found', 'The selected user could not be found.');
  if (target.id === userId || target.isBot)
    throw badRequest('invites.target_user_invalid', 'The selected user is not eligible for this invite.');
  if (svc.member(server.id, target.id)) throw conflict('invites.target_already_member', 'The selected user is already in the server.');
  if (blockedEitherWay(svc, userId, target.id))
    throw forbidden('invites.direct_message_blocked', 'An invite message cannot be sent to this user.');
  if (!target.allowDirectMessagesFromNonFriends && !areFriends(svc, userId, target.id)) {
    throw forbidden('invites.direct_message_disabled', 'The target user does not accept direct messages.');
  }
  const invite = newInvite(svc, server.id, userId, 24, null);
  const conversation = openDirectConversation(svc, userId, target.id);
  const m = newMessage(svc, { conversationId: conversation.id }, userId, {
    content: `${INVITE_MESSAGE_PREFIX}${invite.code}`,
    replyToMessageId: null,
    attachments: [],
    linkPreview: null,
  });
  postConversationMessage(svc, conversation, m);
  return { invite: inviteView(svc, invite), conversationId: conversation.id, message: messageView(svc, m, userId) };
}

function getInvite({ svc, params }: RequestContext) {
  const invite = byCode(svc, params.code);
  const server = svc.state.servers[invite.serverId];
  return {
    code: invite.code,
    serverId: server.id,
    serverName: server.name,
    serverIconUrl: abs(svc, server.iconUrl),
    memberCount: memberCount(svc, server.id),
    expiresAt: invite.expiresAt,
    maxUses: invite.maxUses,
    useCount: invite.useCount,
  };
}

function joinInvite({ svc, userId, params }: RequestContext) {
  const invite = byCode(svc, params.code);
  if (svc.member(invite.serverId, userId)) {
    throw new ApiError(409, 'invites.already_member', 'You are already a member of this server.', { serverId: invite.serverId });
  }
  if (invite.expiresAt && Date.parse(invite.expiresAt) <= Date.now())
    throw new ApiError(410, 'invites.expired', 'This invite has expired.');
  if (invite.maxUses !== null && invite.useCount >= invite.maxUses)
    throw new ApiError(410, 'invites.max_uses_exceeded', 'This invite can no longer be used.');
  if (Object.values(svc.state.bans).some((b) => b.serverId === invite.serverId && b.userId === userId && b.isActive)) {
    throw forbidden('invites.server_banned', 'You are not allowed to join this server.');
  }
  invite.useCount += 1;
  addMember(svc, invite.serverId, userId);
  membersChanged(svc, invite.serverId);
  return serverView(svc, svc.state.servers[invite.serverId], userId);
}

export const inviteRoutes: RouteEntry[] = [
  ['POST', '/api/servers/:serverId/invites', createInvite],
  ['GET', '/api/servers/:serverId/invites', getInvites],
  ['DELETE', '/api/servers/:serverId/invites/:inviteId', deleteInvite],
  ['POST', '/api/servers/:serverId/invites/direct-messages', sendDirectInvite],
  ['GET', '/api/invites/:code', getInvite],
  ['POST', '/api/invites/:code/join', joinInvite],
];
