import type { RequestContext, RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, forbidden, notFound } from '../core/errors.ts';
import type { Conversation } from '../core/state.ts';
import { objectBody, optionalString, stringList } from '../domain/validate.ts';
import { conversationTitle, conversationView, messageView, reactionsView } from '../domain/views.ts';
import { operationForbidden, requireConversation, requireMessage } from '../domain/access.ts';
import {
  contextWindow,
  newMessage,
  reactionDetails,
  readMessageInput,
  readReactionKey,
  readReactionKeyFromRequest,
  reportMessage,
  setReaction,
  timelinePage,
} from '../domain/messaging.ts';
import {
  conversationChanged,
  conversationMessageUpdated,
  conversationReactionsUpdated,
  conversationsOf,
  deleteConversationMessage,
  directMessageRefusal,
  openDirectConversation,
  postConversationMessage,
  requireWritableConversation,
} from '../domain/conversations.ts';
import { areFriends, blockedEitherWay, directConversationBetween } from '../domain/social.ts';
import { notify } from '../domain/notifications.ts';
import { toUsers } from '../domain/events.ts';
import { joinVoice, leaveVoice, participantsOf } from '../domain/voice.ts';

const MAX_GROUP = 10;
const BASE = '/api/conversations/:conversationId';

const conversationOf = (svc: Service, id: string, userId: string) => requireConversation(svc, id, userId, 'voice.conversation_not_found');

function readGroupName(b: Record<string, unknown>): string | null | undefined {
  const name = optionalString(b, 'name', 'request.invalid', 64);
  return name === undefined ? undefined : name.trim() || null;
}

/** Direct conversations refuse calls while either side blocks the other. */
function requireCallable(svc: Service, c: Conversation, userId: string): void {
  if (c.type !== 'direct') return;
  const other = c.memberIds.find((id) => id !== userId);
  if (other && blockedEitherWay(svc, userId, other)) throw forbidden('voice.conversation_call_blocked', 'A call cannot be started here.');
}

const getAll = ({ svc, userId }: RequestContext) =>
  conversationsOf(svc, userId)
    .map((c) => conversationView(svc, c, userId))
    .sort((a, b) => ((a.lastMessageAt ?? a.updatedAt) < (b.lastMessageAt ?? b.updatedAt) ? 1 : -1));

const getConversation = ({ svc, userId, params }: RequestContext) =>
  conversationView(svc, conversationOf(svc, params.conversationId, userId), userId);

function createDirectConversation({ svc, userId, params }: RequestContext) {
  const target = svc.state.users[params.userId];
  if (!target) throw notFound('messages.user_unavailable', 'User not found.');
  if (target.id === userId) throw badRequest('messages.request_invalid', 'You cannot message yourself.');
  const existing = directConversationBetween(svc, userId, target.id);
  if (existing) return conversationView(svc, existing, userId);
  if (directMessageRefusal(svc, userId, target.id))
    throw forbidden('messages.direct_message_blocked', 'This user is not accepting messages from you.');
  return conversationView(svc, openDirectConversation(svc, userId, target.id), userId);
}

function createGroupConversation({ svc, userId, body }: RequestContext) {
  const b = objectBody(body);
  const ids = [...new Set(stringList(b, 'memberUserIds'))].filter((id) => id !== userId);
  if (ids.length < 1 || ids.length + 1 > MAX_GROUP) throw badRequest('messages.request_invalid', `A group has 2 to ${MAX_GROUP} members.`);
  for (const id of ids) {
    if (!svc.state.users[id]) throw notFound('messages.user_unavailable', 'User not found.');
    if (!areFriends(svc, userId, id)) throw forbidden('messages.operation_forbidden', 'Groups can only be opened with friends.');
  }
  const now = svc.now();
  const c: Conversation = {
    id: svc.nextId(),
    type: 'group',
    name: readGroupName(b) ?? null,
    memberIds: [userId, ...ids],
    createdAt: now,
    updatedAt: now,
  };
  svc.state.conversations[c.id] = c;
  svc.state.timelines[c.id] = [];
  conversationChanged(svc, c);
  return conversationView(svc, c, userId);
}

function addMembers({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const b = objectBody(body);
  const ids = [...new Set(stringList(b, 'userIds'))].filter((id) => !c.memberIds.includes(id));
  for (const id of ids) {
    if (!svc.state.users[id]) throw notFound('messages.user_unavailable', 'User not found.');
    if (!areFriends(svc, userId, id)) throw forbidden('messages.operation_forbidden', 'Only friends can be added.');
  }
  if (c.memberIds.length + ids.length > MAX_GROUP)
    throw badRequest('messages.request_invalid', `A group has at most ${MAX_GROUP} members.`);
  const name = readGroupName(b);
  let target = c;
  if (c.type === 'direct') {
    // A direct conversation stays as it is; adding people opens a new group with everyone.
    if (ids.length === 0) throw badRequest('messages.request_invalid', 'Name at least one new member.');
    const now = svc.now();
    target = { id: svc.nextId(), type: 'group', name: name ?? null, memberIds: [...c.memberIds, ...ids], createdAt: now, updatedAt: now };
    svc.state.conversations[target.id] = target;
    svc.state.timelines[target.id] = [];
  } else {
    target.memberIds.push(...ids);
    if (name !== undefined) target.name = name;
    target.updatedAt = svc.now();
  }
  const actor = svc.state.users[userId];
  for (const id of ids) {
    notify(svc, {
      userId: id,
      type: 'conversation_member_added',
      conversationId: target.id,
      actorId: userId,
      title: `${actor.displayName} added you to a group`,
      body: conversationTitle(svc, target, id),
    });
  }
  conversationChanged(svc, target);
  return conversationView(svc, target, userId);
}

function updateConversation({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  if (c.type !== 'group') throw badRequest('messages.request_invalid', 'Only groups have a name.');
  c.name = readGroupName(objectBody(body)) ?? null;
  c.updatedAt = svc.now();
  conversationChanged(svc, c);
  return conversationView(svc, c, userId);
}

const getMessages = ({ svc, userId, params, query }: RequestContext) =>
  timelinePage(svc, conversationOf(svc, params.conversationId, userId).id, userId, query);

const getMessageContext = ({ svc, userId, params, query }: RequestContext) =>
  contextWindow(svc, conversationOf(svc, params.conversationId, userId).id, params.messageId, userId, query);

function sendMessage({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  requireWritableConversation(svc, c, userId);
  const input = readMessageInput(svc, objectBody(body, 'messages.request_invalid'), c.id, userId, false);
  return messageView(svc, postConversationMessage(svc, c, newMessage(svc, { conversationId: c.id }, userId, input)), userId);
}

function editMessage({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  if (m.authorId !== userId) throw operationForbidden();
  // An edit writes to the other person like a new message: a block or their privacy setting refuses it too.
  requireWritableConversation(svc, c, userId);
  const b = objectBody(body, 'messages.request_invalid');
  const input = readMessageInput(svc, { content: b.content, suppressLinkPreview: b.suppressLinkPreview }, c.id, userId, false);
  m.content = input.content;
  m.linkPreview = input.linkPreview;
  m.editedAt = svc.now();
  conversationMessageUpdated(svc, c, m);
  return messageView(svc, m, userId);
}

function deleteMessage({ svc, userId, params }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  if (m.authorId !== userId) throw operationForbidden();
  deleteConversationMessage(svc, c, m);
}

function report({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  reportMessage(svc, requireMessage(svc, c.id, params.messageId), userId, body);
}

function addReaction({ svc, userId, params, body }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  const key = readReactionKey(svc, objectBody(body));
  if (key.customEmojiId && !svc.member(svc.state.emojis[key.customEmojiId].serverId, userId)) throw operationForbidden();
  setReaction(m, key, userId, true);
  conversationReactionsUpdated(svc, c, m);
  return { reactions: reactionsView(svc, m.reactions, userId) };
}

function removeReaction({ svc, userId, params, body, query }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  setReaction(m, readReactionKeyFromRequest(svc, body, query), userId, false);
  conversationReactionsUpdated(svc, c, m);
  return { reactions: reactionsView(svc, m.reactions, userId) };
}

/** Only the author clears every reaction of a conversation message. */
function clearAllReactions({ svc, userId, params }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  if (m.authorId !== userId) throw operationForbidden();
  m.reactions = [];
  conversationReactionsUpdated(svc, c, m);
}

function getReactionDetails({ svc, userId, params, query }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  const m = requireMessage(svc, c.id, params.messageId);
  const src = Object.fromEntries(query);
  return reactionDetails(svc, m, userId, src.customEmojiId || src.unicodeEmoji ? readReactionKey(svc, src) : null);
}

function joinConversationVoice({ svc, userId, params }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  requireCallable(svc, c, userId);
  return joinVoice(svc, userId, 'conversation', c.id, null, { canPublishMicrophone: true, canShareScreen: true });
}

function leaveConversationVoice({ svc, userId, params }: RequestContext) {
  const session = svc.voice.get(userId);
  if (session && session.scope === 'conversation' && session.roomId === params.conversationId) leaveVoice(svc, userId);
}

const getVoiceParticipants = ({ svc, userId, params }: RequestContext) =>
  participantsOf(svc, 'conversation', conversationOf(svc, params.conversationId, userId).id);

/** Rings the other members: an event and a notification each (not for those who block or are blocked). */
function pingVoice({ svc, userId, params }: RequestContext) {
  const c = conversationOf(svc, params.conversationId, userId);
  requireCallable(svc, c, userId);
  const actor = svc.state.users[userId];
  for (const id of c.memberIds) {
    if (id === userId || blockedEitherWay(svc, id, userId)) continue;
    toUsers(svc, [id], 'ConversationVoicePingReceived', {
      conversationId: c.id,
      conversationName: c.name ?? '',
      actorUserId: userId,
      actorDisplayName: actor.displayName,
    });
    notify(svc, {
      userId: id,
      type: 'conversation_voice_ping',
      conversationId: c.id,
      actorId: userId,
      title: `${actor.displayName} is calling`,
      body: conversationTitle(svc, c, id),
    });
  }
}

export const conversationRoutes: RouteEntry[] = [
  ['GET', '/api/conversations', getAll],
  ['GET', BASE, getConversation],
  ['POST', '/api/conversations/direct/:userId', createDirectConversation],
  ['POST', '/api/conversations/group', createGroupConversation],
  ['POST', `${BASE}/members`, addMembers],
  ['PATCH', BASE, updateConversation],
  ['GET', `${BASE}/messages`, getMessages],
  ['GET', `${BASE}/messages/:messageId/context`, getMessageContext],
  ['POST', `${BASE}/messages`, sendMessage],
  ['PATCH', `${BASE}/messages/:messageId`, editMessage],
  ['DELETE', `${BASE}/messages/:messageId`, deleteMessage],
  ['POST', `${BASE}/messages/:messageId/report`, report],
  ['PUT', `${BASE}/messages/:messageId/reactions/me`, addReaction],
  ['DELETE', `${BASE}/messages/:messageId/reactions/me`, removeReaction],
  ['DELETE', `${BASE}/messages/:messageId/reactions`, clearAllReactions],
  ['GET', `${BASE}/messages/:messageId/reactions/details`, getReactionDetails],
  ['POST', `${BASE}/voice/join`, joinConversationVoice],
  ['POST', `${BASE}/voice/leave`, leaveConversationVoice],
  ['GET', `${BASE}/voice/participants`, getVoiceParticipants],
  ['POST', `${BASE}/voice/ping`, pingVoice],
];
