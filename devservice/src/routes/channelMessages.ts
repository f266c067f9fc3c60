import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, conflict, forbidden, notFound } from '../core/errors.ts';
import type { Channel, Message } from '../core/state.ts';
import { intQuery, objectBody, optionalString } from '../domain/validate.ts';
import { messageView, reactionsView } from '../domain/views.ts';
import { isTimedOut, operationForbidden, requireChannel, requireMessage, requireTextChannel } from '../domain/access.ts';
import { channelPermissions, hasChannelPermission } from '../domain/permissions.ts';
import {
  contextWindow, MENTION_ROLE, MENTION_USER, newMessage, plainText, reactionDetails, readMessageInput, readReactionKey,
  setReaction, storeMessage, timelinePage,
} from '../domain/messaging.ts';
import { notify } from '../domain/notifications.ts';
import { markChannelRead, readSnapshot } from '../domain/readState.ts';
import { serverMemberIds } from '../domain/events.ts';
import { createUploadSession } from './uploads.ts';
import { joinVoice, leaveVoice } from '../domain/voice.ts';
import { serverMembers } from '../domain/structure.ts';
import { isBlocked } from '../domain/social.ts';

/** Members who may see a channel. */
export function channelViewers(svc: Service, channel: Channel): string[] {
  return serverMemberIds(svc, channel.serverId).filter((id) => channelPermissions(svc, channel, id).includes('ViewChannel'));
}

export function broadcastNewMessage(svc: Service, channel: Channel, m: Message): void {
  svc.hub.send({ users: channelViewers(svc, channel) }, 'NewMessage', (uid: string) => messageView(svc, m, uid));
}

function notifyForMessage(svc: Service, channel: Channel, m: Message): void {
  const server = svc.state.servers[channel.serverId];
  const author = svc.state.users[m.authorId];
  const notified = new Set<string>([m.authorId]);
  const base = { serverId: channel.serverId, channelId: channel.id, messageId: m.id, actorId: m.authorId, body: plainText(svc, m.content) };
  const eligible = (userId: string) => {
    const member = svc.member(channel.serverId, userId);
    return !!member && member.mentionsEnabled && !notified.has(userId) && hasChannelPermission(svc, channel, userId, 'ViewChannel') && !isBlocked(svc, userId, m.authorId);
  };
  for (const [, id] of m.content.matchAll(MENTION_USER)) {
    if (!eligible(id)) continue;
    notified.add(id);
    notify(svc, { ...base, userId: id, type: 'user_tagged', title: `${author.displayName} mentioned you in #${channel.name}` });
  }
  const authorIsAdmin = server.ownerId === m.authorId || hasChannelPermission(svc, channel, m.authorId, 'Administrator');
  for (const [, roleId] of m.content.matchAll(MENTION_ROLE)) {
    const role = svc.state.roles[roleId];
    if (!role || role.serverId !== channel.serverId || (!role.mentionable && !authorIsAdmin)) continue;
    for (const member of serverMembers(svc, channel.serverId)) {
      if (!(role.isSystemDefault || member.roleIds.includes(role.id)) || !eligible(member.userId)) continue;
      notified.add(member.userId);
      notify(svc, { ...base, userId: member.userId, type: 'role_tagged', title: `${author.displayName} mentioned @${role.name} in #${channel.name}` });
    }
  }
  const replied = m.replyToId ? svc.state.messages[m.replyToId] : undefined;
  if (replied && eligible(replied.authorId)) {
    notified.add(replied.authorId);
    notify(svc, { ...base, userId: replied.authorId, type: 'reply_received', title: `${author.displayName} replied to you in #${channel.name}` });
  }
}

/** Stores and announces a channel message; used by the REST send, the bot and the control streams. */
export function postChannelMessage(svc: Service, channel: Channel, m: Message): Message {
  storeMessage(svc, m);
  markChannelRead(svc, channel.id, m.authorId, m.id);
  broadcastNewMessage(svc, channel, m);
  notifyForMessage(svc, channel, m);
  return m;
}

function requireWritable(svc: Service, channel: Channel, userId: string): void {
  if (!hasChannelPermission(svc, channel, userId, 'SendMessages')) throw operationForbidden();
  const member = svc.member(channel.serverId, userId)!;
  if (member.isTextMuted || isTimedOut(svc, channel.serverId, userId)) {
    throw forbidden('messages.send_blocked', 'Your ability to send messages is restricted.');
  }
}

function broadcastUpdate(svc: Service, channel: Channel, m: Message): void {
  svc.hub.send({ users: channelViewers(svc, channel) }, 'MessageUpdated', (uid: string) => messageView(svc, m, uid));
}

function broadcastReactions(svc: Service, channel: Channel, m: Message): void {
  svc.hub.send({ users: channelViewers(svc, channel) }, 'MessageReactionUpdated', (uid: string) => ({
    channelId: channel.id,
    messageId: m.id,
    reactions: reactionsView(svc, m.reactions, uid),
  }));
}

export function runBotCommand(svc: Service, channel: Channel, userId: string, body: unknown): void {
  const b = objectBody(body);
  const commandId = optionalString(b, 'commandId', 'messages.command_selection_required');
  if (!commandId) throw badRequest('messages.command_selection_required', 'Choose a command.');
  const command = svc.state.commands[commandId];
  if (!command || command.serverId !== channel.serverId) throw notFound('messages.command_target_not_found', 'Unknown command.');
  const raw = (optionalString(b, 'rawInput', 'messages.command_format_invalid', 2000) ?? '').trim();
  const match = /^\/(\S+)\s*(.*)$/s.exec(raw);
  if (!match) throw badRequest('messages.command_format_invalid', 'A command starts with "/".');
  if (match[1].toLowerCase() !== command.name) throw badRequest('messages.command_name_mismatch', 'The command name does not match.');
  const arg = match[2].trim();
  const required = command.options.filter((o) => o.required);
  if (required.length > 0 && !arg) throw badRequest('messages.command_validation_failed', `"${required[0].name}" is required.`, { option: required[0].name });
  const user = svc.state.users[userId];
  let content: string;
  switch (command.name) {
    case 'roll': {
      const sides = arg ? Number(arg) : 6;
      if (!Number.isInteger(sides) || sides < 2 || sides > 1000) throw badRequest('messages.command_validation_failed', 'sides must be a whole number from 2 to 1000.');
      content = `🎲 ${user.displayName} rolled ${1 + Math.floor(Math.random() * sides)} (1–${sides})`;
      break;
    }
    case 'poll':
      content = `📊 Poll by ${user.displayName}: ${arg.slice(0, 300)}`;
      break;
    default:
      content = `Commands: ${Object.values(svc.state.commands).filter((c) => c.serverId === channel.serverId).map((c) => `/${c.name}`).join(', ')}`;
  }
  const m = newMessage(svc, { channelId: channel.id }, command.botUserId, { content, replyToMessageId: null, attachments: [], linkPreview: null });
  if (command.name === 'poll') {
    for (const e of ['👍', '👎']) setReaction(m, { key: e, kind: 'unicode', unicodeEmoji: e, customEmojiId: null }, command.botUserId, true);
  }
  postChannelMessage(svc, channel, m);
}

export function registerChannelMessageRoutes(r: Router, svc: Service): void {
  const base = '/api/channels/:channelId';

  r.get(`${base}/messages`, ({ userId, params, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    return timelinePage(svc, channel.id, userId, query.get('before') || null, intQuery(query, 'limit', 50, 1, 100));
  });

  r.get(`${base}/messages/search`, ({ userId, params, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    const q = (query.get('q') ?? '').trim();
    if (q.length < 3) throw badRequest('messages.search_query_too_short', 'Enter at least 3 characters.', { minLength: 3 });
    const authorId = query.get('authorId') || null;
    const before = query.get('beforeMessageId') || null;
    const limit = intQuery(query, 'limit', 25, 1, 100);
    const needle = q.toLocaleLowerCase();
    const ids = svc.state.timelines[channel.id] ?? [];
    let end = ids.length;
    if (before) {
      const i = ids.indexOf(before);
      if (i < 0) throw badRequest('messages.request_invalid', 'Unknown beforeMessageId.');
      end = i;
    }
    const hits: Message[] = [];
    let more = false;
    for (let i = end - 1; i >= 0; i--) {
      const m = svc.state.messages[ids[i]];
      if (!m || m.isDeleted || (authorId && m.authorId !== authorId)) continue;
      if (!plainText(svc, m.content).toLocaleLowerCase().includes(needle) && !m.attachments.some((a) => a.fileName.toLocaleLowerCase().includes(needle))) continue;
      if (hits.length === limit) {
        more = true;
        break;
      }
      hits.push(m);
    }
    return {
      messages: hits.map((m) => messageView(svc, m, userId)),
      beforeMessageId: more ? hits[hits.length - 1].id : null,
    };
  });

  r.get(`${base}/messages/:messageId/context`, ({ userId, params, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    return contextWindow(svc, channel.id, params.messageId, userId, intQuery(query, 'before', 25, 0, 100), intQuery(query, 'after', 25, 0, 100));
  });

  r.post(`${base}/messages`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    requireWritable(svc, channel, userId);
    const input = readMessageInput(svc, objectBody(body, 'messages.request_invalid'), channel.id, userId, true);
    const m = postChannelMessage(svc, channel, newMessage(svc, { channelId: channel.id }, userId, input));
    return messageView(svc, m, userId);
  });

  r.post(`${base}/interactions/commands`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    requireWritable(svc, channel, userId);
    runBotCommand(svc, channel, userId, body);
  });

  r.post(`${base}/messages/attachments/upload-session`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    requireWritable(svc, channel, userId);
    return createUploadSession(svc, 'attachment', userId, channel.id, body);
  });

  r.get(`${base}/messages/:messageId/attachments/:attachmentId/access-url`, ({ userId, params }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    const m = requireMessage(svc, channel.id, params.messageId);
    const a = m.attachments.find((x) => x.id === params.attachmentId);
    if (!a) throw notFound('messages.message_not_found', 'Attachment not found.');
    return { url: `${svc.origin}${a.url}`, expiresAt: new Date(Date.now() + 15 * 60_000).toISOString() };
  });

  r.patch(`${base}/messages/:messageId`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    const m = requireMessage(svc, channel.id, params.messageId);
    if (m.authorId !== userId) throw operationForbidden();
    requireWritable(svc, channel, userId);
    const b = objectBody(body, 'messages.request_invalid');
    const input = readMessageInput(svc, { content: b.content, suppressLinkPreview: b.suppressLinkPreview }, channel.id, userId, false);
    if (!input.content && m.attachments.length === 0) throw badRequest('messages.content_required', 'A message needs content.');
    m.content = input.content;
    m.linkPreview = input.linkPreview;
    m.editedAt = svc.now();
    broadcastUpdate(svc, channel, m);
    return messageView(svc, m, userId);
  });

  r.delete(`${base}/messages/:messageId`, ({ userId, params }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    const m = requireMessage(svc, channel.id, params.messageId);
    if (m.authorId !== userId && !hasChannelPermission(svc, channel, userId, 'ManageMessages')) throw operationForbidden();
    m.isDeleted = true;
    m.pinnedAt = null;
    m.reactions = [];
    svc.hub.send({ users: channelViewers(svc, channel) }, 'MessageDeleted', { channelId: channel.id, messageId: m.id });
  });

  r.post(`${base}/messages/:messageId/report`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    const m = requireMessage(svc, channel.id, params.messageId);
    reportMessage(svc, m, userId, body);
  });

  for (const [method, pinned] of [['put', true], ['delete', false]] as const) {
    r[method](`${base}/messages/:messageId/pin`, ({ userId, params }) => {
      const channel = requireTextChannel(svc, params.channelId, userId, 'ManageMessages');
      const m = requireMessage(svc, channel.id, params.messageId);
      m.pinnedAt = pinned ? m.pinnedAt ?? svc.now() : null;
      broadcastUpdate(svc, channel, m);
      return messageView(svc, m, userId);
    });
  }

  r.get(`${base}/pins`, ({ userId, params }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    return (svc.state.timelines[channel.id] ?? [])
      .map((id) => svc.state.messages[id])
      .filter((m) => m && !m.isDeleted && m.pinnedAt)
      .sort((a, b) => (a.pinnedAt! < b.pinnedAt! ? 1 : -1))
      .map((m) => messageView(svc, m, userId));
  });

  r.put(`${base}/messages/:messageId/reactions/me`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'AddReactions');
    const m = requireMessage(svc, channel.id, params.messageId);
    const key = readReactionKey(svc, objectBody(body));
    if (key.customEmojiId && svc.state.emojis[key.customEmojiId].serverId !== channel.serverId) {
      if (!hasChannelPermission(svc, channel, userId, 'UseExternalEmoji') || !svc.member(svc.state.emojis[key.customEmojiId].serverId, userId)) throw operationForbidden();
    }
    setReaction(m, key, userId, true);
    broadcastReactions(svc, channel, m);
    return { reactions: reactionsView(svc, m.reactions, userId) };
  });

  r.delete(`${base}/messages/:messageId/reactions/me`, ({ userId, params, body, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    const m = requireMessage(svc, channel.id, params.messageId);
    setReaction(m, readReactionKey(svc, reactionSource(body, query)), userId, false);
    broadcastReactions(svc, channel, m);
    return { reactions: reactionsView(svc, m.reactions, userId) };
  });

  r.delete(`${base}/messages/:messageId/reactions/users/:targetUserId`, ({ userId, params, body, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    if (params.targetUserId !== userId && !hasChannelPermission(svc, channel, userId, 'ManageReactions')) throw operationForbidden();
    const m = requireMessage(svc, channel.id, params.messageId);
    setReaction(m, readReactionKey(svc, reactionSource(body, query)), params.targetUserId, false);
    broadcastReactions(svc, channel, m);
    return { reactions: reactionsView(svc, m.reactions, userId) };
  });

  r.delete(`${base}/messages/:messageId/reactions`, ({ userId, params }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ManageReactions');
    const m = requireMessage(svc, channel.id, params.messageId);
    m.reactions = [];
    broadcastReactions(svc, channel, m);
  });

  r.get(`${base}/messages/:messageId/reactions/details`, ({ userId, params, query }) => {
    const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
    const m = requireMessage(svc, channel.id, params.messageId);
    const src = Object.fromEntries(query);
    return reactionDetails(svc, m, userId, src.customEmojiId || src.unicodeEmoji ? readReactionKey(svc, src) : null);
  });

  r.get(`${base}/read-state`, ({ userId, params }) => readSnapshot(svc, requireTextChannel(svc, params.channelId, userId).id, userId));

  r.put(`${base}/read-state`, ({ userId, params, body }) => {
    const channel = requireTextChannel(svc, params.channelId, userId);
    const id = optionalString(objectBody(body), 'lastReadMessageId');
    const m = id ? svc.state.messages[id] : undefined;
    if (!m || m.channelId !== channel.id) throw badRequest('messages.read_state_update_failed', 'Unknown message.');
    markChannelRead(svc, channel.id, userId, m.id);
    return readSnapshot(svc, channel.id, userId);
  });

  r.post(`${base}/voice/join`, ({ userId, params }) => {
    const channel = svc.state.channels[params.channelId];
    if (!channel || !svc.member(channel.serverId, userId) || !hasChannelPermission(svc, channel, userId, 'ViewChannel')) {
      throw notFound('voice.channel_not_found', 'Voice channel not found.');
    }
    requireChannel(svc, channel.id, userId);
    if (channel.type !== 'voice') throw badRequest('voice.channel_type_invalid', 'This is not a voice channel.');
    if (!hasChannelPermission(svc, channel, userId, 'Connect')) throw operationForbidden();
    if (isTimedOut(svc, channel.serverId, userId)) throw forbidden('voice.join_blocked_by_timeout', 'You are timed out.');
    const member = svc.member(channel.serverId, userId)!;
    return joinVoice(svc, userId, 'channel', channel.id, channel.serverId, {
      canPublishMicrophone: !member.isMuted && hasChannelPermission(svc, channel, userId, 'Speak'),
      canShareScreen: hasChannelPermission(svc, channel, userId, 'Stream'),
    });
  });

  r.post(`${base}/voice/leave`, ({ userId, params }) => {
    const session = svc.voice.get(userId);
    if (session && session.scope === 'channel' && session.roomId === params.channelId) leaveVoice(svc, userId);
  });
}

function reactionSource(body: unknown, query: URLSearchParams): Record<string, unknown> {
  const b = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  return b.customEmojiId || b.unicodeEmoji ? b : Object.fromEntries(query);
}

export { reactionSource };

export function reportMessage(svc: Service, m: Message, userId: string, body: unknown): void {
  if (m.authorId === userId) throw badRequest('messages.self_report_forbidden', 'You cannot report your own message.');
  const reason = optionalString(objectBody(body), 'reason', 'messages.report_reason_too_long', 100_000)?.trim() || null;
  if (reason && reason.length > 500) throw badRequest('messages.report_reason_too_long', 'The reason must be 500 characters or fewer.', { max: 500 });
  const key = `${m.id}:${userId}`;
  if (svc.state.reports[key]) throw conflict('messages.report_already_exists', 'You have already reported this message.');
  svc.state.reports[key] = { reason, createdAt: svc.now() };
}
