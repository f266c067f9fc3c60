import type { RequestContext, RouteEntry } from '../core/http.ts';
import { badRequest, forbidden, notFound } from '../core/errors.ts';
import type { Message } from '../core/state.ts';
import { intQuery, objectBody, optionalString } from '../domain/validate.ts';
import { messageView, reactionsView } from '../domain/views.ts';
import {
  isTimedOut,
  operationForbidden,
  requireChannel,
  requireMessage,
  requireTextChannel,
  requireWritableChannel,
} from '../domain/access.ts';
import { hasChannelPermission } from '../domain/permissions.ts';
import {
  contextWindow,
  newMessage,
  plainText,
  reactionDetails,
  readMessageInput,
  readReactionKey,
  readReactionKeyFromRequest,
  reportMessage,
  setReaction,
  timelinePage,
} from '../domain/messaging.ts';
import { channelMessageUpdated, channelReactionsUpdated, deleteChannelMessage, postChannelMessage } from '../domain/channelMessages.ts';
import { runBotCommand } from '../domain/commands.ts';
import { markChannelRead, readSnapshot } from '../domain/readState.ts';
import { createUploadSession } from '../domain/uploads.ts';
import { ACCESS_URL_SECONDS, signedAttachmentUrl } from '../domain/attachmentFiles.ts';
import { joinVoice, leaveVoice } from '../domain/voice.ts';

const BASE = '/api/channels/:channelId';

function getMessages({ svc, userId, params, query }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
  return timelinePage(svc, channel.id, userId, query);
}

function searchMessages({ svc, userId, params, query }: RequestContext) {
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
    if (
      !plainText(svc, m.content).toLocaleLowerCase().includes(needle) &&
      !m.attachments.some((a) => a.fileName.toLocaleLowerCase().includes(needle))
    )
      continue;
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
}

function getMessageContext({ svc, userId, params, query }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
  return contextWindow(svc, channel.id, params.messageId, userId, query);
}

function sendMessage({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  requireWritableChannel(svc, channel, userId);
  const input = readMessageInput(svc, objectBody(body, 'messages.request_invalid'), channel.id, userId, true);
  const m = postChannelMessage(svc, channel, newMessage(svc, { channelId: channel.id }, userId, input));
  return messageView(svc, m, userId);
}

function executeCommand({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  requireWritableChannel(svc, channel, userId);
  runBotCommand(svc, channel, userId, body);
}

function createAttachmentUploadSession({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  requireWritableChannel(svc, channel, userId);
  return createUploadSession(svc, 'attachment', userId, channel.id, body);
}

function getAttachmentAccessUrl({ svc, userId, params }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
  const m = requireMessage(svc, channel.id, params.messageId);
  const a = m.attachments.find((x) => x.id === params.attachmentId);
  if (!a) throw notFound('messages.message_not_found', 'Attachment not found.');
  return signedAttachmentUrl(svc, a, ACCESS_URL_SECONDS);
}

function editMessage({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  const m = requireMessage(svc, channel.id, params.messageId);
  if (m.authorId !== userId) throw operationForbidden();
  requireWritableChannel(svc, channel, userId);
  const b = objectBody(body, 'messages.request_invalid');
  const input = readMessageInput(svc, { content: b.content, suppressLinkPreview: b.suppressLinkPreview }, channel.id, userId, false);
  if (!input.content && m.attachments.length === 0) throw badRequest('messages.content_required', 'A message needs content.');
  m.content = input.content;
  m.linkPreview = input.linkPreview;
  m.editedAt = svc.now();
  channelMessageUpdated(svc, channel, m);
  return messageView(svc, m, userId);
}

function deleteMessage({ svc, userId, params }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  const m = requireMessage(svc, channel.id, params.messageId);
  if (m.authorId !== userId && !hasChannelPermission(svc, channel, userId, 'ManageMessages')) throw operationForbidden();
  deleteChannelMessage(svc, channel, m);
}

function report({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  reportMessage(svc, requireMessage(svc, channel.id, params.messageId), userId, body);
}

function setPinned({ svc, userId, params }: RequestContext, pinned: boolean) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ManageMessages');
  const m = requireMessage(svc, channel.id, params.messageId);
  m.pinnedAt = pinned ? (m.pinnedAt ?? svc.now()) : null;
  channelMessageUpdated(svc, channel, m);
  return messageView(svc, m, userId);
}
const pin = (ctx: RequestContext) => setPinned(ctx, true);
const unpin = (ctx: RequestContext) => setPinned(ctx, false);

function getPins({ svc, userId, params }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
  return (svc.state.timelines[channel.id] ?? [])
    .map((id) => svc.state.messages[id])
    .filter((m) => m && !m.isDeleted && m.pinnedAt)
    .sort((a, b) => (a.pinnedAt! < b.pinnedAt! ? 1 : -1))
    .map((m) => messageView(svc, m, userId));
}

function addReaction({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'AddReactions');
  const m = requireMessage(svc, channel.id, params.messageId);
  const key = readReactionKey(svc, objectBody(body));
  if (key.customEmojiId && svc.state.emojis[key.customEmojiId].serverId !== channel.serverId) {
    if (
      !hasChannelPermission(svc, channel, userId, 'UseExternalEmoji') ||
      !svc.member(svc.state.emojis[key.customEmojiId].serverId, userId)
    )
      throw operationForbidden();
  }
  setReaction(m, key, userId, true);
  channelReactionsUpdated(svc, channel, m);
  return { reactions: reactionsView(svc, m.reactions, userId) };
}

function removeReaction({ svc, userId, params, body, query }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  const m = requireMessage(svc, channel.id, params.messageId);
  setReaction(m, readReactionKeyFromRequest(svc, body, query), userId, false);
  channelReactionsUpdated(svc, channel, m);
  return { reactions: reactionsView(svc, m.reactions, userId) };
}

function removeUserReaction({ svc, userId, params, body, query }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  if (params.targetUserId !== userId && !hasChannelPermission(svc, channel, userId, 'ManageReactions')) throw operationForbidden();
  const m = requireMessage(svc, channel.id, params.messageId);
  setReaction(m, readReactionKeyFromRequest(svc, body, query), params.targetUserId, false);
  channelReactionsUpdated(svc, channel, m);
  return { reactions: reactionsView(svc, m.reactions, userId) };
}

function clearAllReactions({ svc, userId, params }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ManageReactions');
  const m = requireMessage(svc, channel.id, params.messageId);
  m.reactions = [];
  channelReactionsUpdated(svc, channel, m);
}

function getReactionDetails({ svc, userId, params, query }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId, 'ReadMessageHistory');
  const m = requireMessage(svc, channel.id, params.messageId);
  const src = Object.fromEntries(query);
  return reactionDetails(svc, m, userId, src.customEmojiId || src.unicodeEmoji ? readReactionKey(svc, src) : null);
}

const getReadState = ({ svc, userId, params }: RequestContext) =>
  readSnapshot(svc, requireTextChannel(svc, params.channelId, userId).id, userId);

function updateReadState({ svc, userId, params, body }: RequestContext) {
  const channel = requireTextChannel(svc, params.channelId, userId);
  const id = optionalString(objectBody(body), 'lastReadMessageId');
  const m = id ? svc.state.messages[id] : undefined;
  if (!m || m.channelId !== channel.id) throw badRequest('messages.read_state_update_failed', 'Unknown message.');
  markChannelRead(svc, channel.id, userId, m.id);
  return readSnapshot(svc, channel.id, userId);
}

function joinChannelVoice({ svc, userId, params }: RequestContext) {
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
}

function leaveChannelVoice({ svc, userId, params }: RequestContext) {
  const session = svc.voice.get(userId);
  if (session && session.scope === 'channel' && session.roomId === params.channelId) leaveVoice(svc, userId);
}

export const channelMessageRoutes: RouteEntry[] = [
  ['GET', `${BASE}/messages`, getMessages],
  ['GET', `${BASE}/messages/search`, searchMessages],
  ['GET', `${BASE}/messages/:messageId/context`, getMessageContext],
  ['POST', `${BASE}/messages`, sendMessage],
  ['POST', `${BASE}/interactions/commands`, executeCommand],
  ['POST', `${BASE}/messages/attachments/upload-session`, createAttachmentUploadSession],
  ['GET', `${BASE}/messages/:messageId/attachments/:attachmentId/access-url`, getAttachmentAccessUrl],
  ['PATCH', `${BASE}/messages/:messageId`, editMessage],
  ['DELETE', `${BASE}/messages/:messageId`, deleteMessage],
  ['POST', `${BASE}/messages/:messageId/report`, report],
  ['PUT', `${BASE}/messages/:messageId/pin`, pin],
  ['DELETE', `${BASE}/messages/:messageId/pin`, unpin],
  ['GET', `${BASE}/pins`, getPins],
  ['PUT', `${BASE}/messages/:messageId/reactions/me`, addReaction],
  ['DELETE', `${BASE}/messages/:messageId/reactions/me`, removeReaction],
  ['DELETE', `${BASE}/messages/:messageId/reactions/users/:targetUserId`, removeUserReaction],
  ['DELETE', `${BASE}/messages/:messageId/reactions`, clearAllReactions],
  ['GET', `${BASE}/messages/:messageId/reactions/details`, getReactionDetails],
  ['GET', `${BASE}/read-state`, getReadState],
  ['PUT', `${BASE}/read-state`, updateReadState],
  ['POST', `${BASE}/voice/join`, joinChannelVoice],
  ['POST', `${BASE}/voice/leave`, leaveChannelVoice],
];
