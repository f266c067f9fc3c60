import type { Service } from '../core/service.ts';
import { ApiError, forbidden, notFound } from '../core/errors.ts';
import type { Channel, Conversation, Message, Server } from '../core/state.ts';
import { hasChannelPermission, hasServerPermission, type Permission } from './permissions.ts';

export const operationForbidden = () => forbidden('messages.operation_forbidden', 'You do not have permission for this action.');

/** A server the user belongs to; unknown servers and foreign ones both read as not found. */
export function requireServer(svc: Service, serverId: string, userId: string): Server {
  const server = svc.state.servers[serverId];
  if (!server || !svc.member(serverId, userId)) throw notFound('moderation.server_not_found', 'Server not found.');
  return server;
}

export function requireServerPermission(svc: Service, serverId: string, userId: string, p: Permission): Server {
  const server = requireServer(svc, serverId, userId);
  if (!hasServerPermission(svc, serverId, userId, p)) throw operationForbidden();
  return server;
}

/** A channel of a server the user belongs to and may see. */
export function requireChannel(svc: Service, channelId: string, userId: string, serverId?: string): Channel {
  const channel = svc.state.channels[channelId];
  if (!channel || (serverId && channel.serverId !== serverId) || !svc.member(channel.serverId, userId)) {
    throw notFound('messages.channel_not_found', 'Channel not found.');
  }
  if (!hasChannelPermission(svc, channel, userId, 'ViewChannel')) throw notFound('messages.channel_not_found', 'Channel not found.');
  return channel;
}

export function requireTextChannel(svc: Service, channelId: string, userId: string, ...perms: Permission[]): Channel {
  const channel = requireChannel(svc, channelId, userId);
  if (channel.type !== 'text') throw new ApiError(400, 'messages.request_invalid', 'This is not a text channel.');
  for (const p of perms) if (!hasChannelPermission(svc, channel, userId, p)) throw operationForbidden();
  return channel;
}

export function requireConversation(svc: Service, conversationId: string, userId: string, code = 'messages.request_invalid'): Conversation {
  const c = svc.state.conversations[conversationId];
  if (!c || !c.memberIds.includes(userId))
    throw notFound(code === 'messages.request_invalid' ? 'voice.conversation_not_found' : code, 'Conversation not found.');
  return c;
}

export function requireMessage(svc: Service, scopeId: string, messageId: string): Message {
  const m = svc.state.messages[messageId];
  if (!m || (m.channelId !== scopeId && m.conversationId !== scopeId) || m.isDeleted) {
    throw notFound('messages.message_not_found', 'Message not found.');
  }
  return m;
}

export function isTimedOut(svc: Service, serverId: string, userId: string): boolean {
  const m = svc.member(serverId, userId);
  return !!m?.timedOutUntil && Date.parse(m.timedOutUntil) > Date.now();
}

/** Writing needs `SendMessages`, no text mute and no running time-out. */
export function requireWritableChannel(svc: Service, channel: Channel, userId: string): void {
  if (!hasChannelPermission(svc, channel, userId, 'SendMessages')) throw operationForbidden();
  const member = svc.member(channel.serverId, userId)!;
  if (member.isTextMuted || isTimedOut(svc, channel.serverId, userId)) {
    throw forbidden('messages.send_blocked', 'Your ability to send messages is restricted.');
  }
}
