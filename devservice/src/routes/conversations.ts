import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest, forbidden, notFound } from '../core/errors.ts';
import type { Conversation, Message } from '../core/state.ts';
import { intQuery, objectBody, optionalString, stringList } from '../domain/validate.ts';
import { conversationTitle, conversationView, messageView, reactionsView } from '../domain/views.ts';
import { operationForbidden, requireConversation, requireMessage } from '../domain/access.ts';
import {
  contextWindow, newMessage, plainText, reactionDetails, readMessageInput, readReactionKey, setReaction, storeMessage, timelinePage,
} from '../domain/messaging.ts';
import { areFriends, blockedEitherWay, directConversationBetween } from '../domain/social.ts';
import { notify } from '../domain/notifications.ts';
import { conversationGroup } from '../hub/hub.ts';
import { reactionSource, reportMessage } from './channelMessages.ts';
import { joinVoice, leaveVoice, participantsOf } from '../domain/voice.ts';

const MAX_GROUP = 10;

export function conversationsOf(svc: Service, userId: string): Conversation[] {
  return Object.values(svc.state.conversations).filter((c) => c.memberIds.includes(userId));
}

export function conversationChanged(svc: Service, c: Conversation): void {
  svc.hub.send({ users: c.memberIds }, 'ConversationUpdated', { conversationId: c.id });
}

/** Whether `from` may write to `to` in a direct conversation: no block either way, and DM privacy respected. */
export function directMessageRefusal(svc: Service, from: string, to: string): 'blocked' | 'disabled' | null {
  if (blockedEitherWay(svc, from, to)) return 'blocked';
  const target = svc.state.users[to];
  if (target && !target.allowDirectMessagesFromNonFriends && !areFriends(svc, from, to)) return 'disabled';
  return null;
}

export function openDirectConversation(svc: Service, a: string, b: string): Conversation {
  const existing = directConversationBetween(svc, a, b);
  if (existing) return existing;
  const now = svc.now();
  const c: Conversation = { id: svc.nextId(), type: 'direct', name: null, memberIds: [a, b], createdAt: now, updatedAt: now };
  svc.state.conversations[c.id] = c;
  svc.state.timelines[c.id] = [];
  conversationChanged(svc, c);
  return c;
}

export function postConversationMessage(svc: Service, c: Conversation, m: Message): Message {
  storeMessage(svc, m);
  c.updatedAt = m.createdAt;
  svc.hub.send({ users: c.memberIds, groups: [conversationGroup(c.id)] }, 'ConversationMessageCreated', (uid: string) => messageView(svc, m, uid));
  const author = svc.state.users[m.authorId];
  for (const id of c.memberIds) {
    if (id === m.authorId || blockedEitherWay(svc, id, m.authorId)) continue;
    notify(svc, {
      userId: id,
      type: 'conversation_message_received',
      conversationId: c.id,
      conversationMessageId: m.id,
      actorId: m.authorId,
      title: c.type === 'group' ? `${author.displayName} wrote in ${conversationTitle(svc, c, id)}` : `${author.displayName} sent you a message`,
      body: plainText(svc, m.content),
    });
  }
  return m;
}

function requireWritableConversation(svc: Service, c: Conversation, userId: string): void {
  if (c.type !== 'direct') return;
  const other = c.memberIds.find((id) => id !== userId);
  if (other && directMessageRefusal(svc, userId, other)) throw forbidden('messages.direct_message_blocked', 'This user is not accepting messages from you.');
}

function readGroupName(b: Record<string, unknown>): string | null | undefined {
  const name = optionalString(b, 'name', 'request.invalid', 64);
  return name === undefined ? undefined : name.trim() || null;
}

function broadcastUpdate(svc: Service, c: Conversation, m: Message): void {
  svc.hub.send({ users: c.memberIds, groups: [conversationGroup(c.id)] }, 'ConversationMessageUpdated', (uid: string) => messageView(svc, m, uid));
}

function broadcastReactions(svc: Service, c: Conversation, m: Message): void {
  svc.hub.send({ users: c.memberIds, groups: [conversationGroup(c.id)] }, 'ConversationMessageReactionUpdated', (uid: string) => ({
    conversationId: c.id,
    messageId: m.id,
    reactions: reactionsView(svc, m.reactions, uid),
  }));
}

export function registerConversationRoutes(r: Router, svc: Service): void {
  const conv = (id: string, userId: string) => requireConversation(svc, id, userId, 'voice.conversation_not_found');

  r.get('/api/conversations', ({ userId }) =>
    conversationsOf(svc, userId)
      .map((c) => conversationView(svc, c, userId))
      .sort((a, b) => ((a.lastMessageAt ?? a.updatedAt) < (b.lastMessageAt ?? b.updatedAt) ? 1 : -1)),
  );

  r.get('/api/conversations/:conversationId', ({ userId, params }) => conversationView(svc, conv(params.conversationId, userId), userId));

  r.post('/api/conversations/direct/:userId', ({ userId, params }) => {
    const target = svc.state.users[params.userId];
    if (!target) throw notFound('messages.user_unavailable', 'User not found.');
    if (target.id === userId) throw badRequest('messages.request_invalid', 'You cannot message yourself.');
    const existing = directConversationBetween(svc, userId, target.id);
    if (existing) return conversationView(svc, existing, userId);
    if (directMessageRefusal(svc, userId, target.id)) throw forbidden('messages.direct_message_blocked', 'This user is not accepting messages from you.');
    return conversationView(svc, openDirectConversation(svc, userId, target.id), userId);
  });

  r.post('/api/conversations/group', ({ userId, body }) => {
    const b = objectBody(body);
    const ids = [...new Set(stringList(b, 'memberUserIds'))].filter((id) => id !== userId);
    if (ids.length < 1 || ids.length + 1 > MAX_GROUP) throw badRequest('messages.request_invalid', `A group has 2 to ${MAX_GROUP} members.`);
    for (const id of ids) {
      if (!svc.state.users[id]) throw notFound('messages.user_unavailable', 'User not found.');
      if (!areFriends(svc, userId, id)) throw forbidden('messages.operation_forbidden', 'Groups can only be opened with friends.');
    }
    const now = svc.now();
    const c: Conversation = { id: svc.nextId(), type: 'group', name: readGroupName(b) ?? null, memberIds: [userId, ...ids], createdAt: now, updatedAt: now };
    svc.state.conversations[c.id] = c;
    svc.state.timelines[c.id] = [];
    conversationChanged(svc, c);
    return conversationView(svc, c, userId);
  });

  r.post('/api/conversations/:conversationId/members', ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    const b = objectBody(body);
    const ids = [...new Set(stringList(b, 'userIds'))].filter((id) => !c.memberIds.includes(id));
    for (const id of ids) {
      if (!svc.state.users[id]) throw notFound('messages.user_unavailable', 'User not found.');
      if (!areFriends(svc, userId, id)) throw forbidden('messages.operation_forbidden', 'Only friends can be added.');
    }
    if (c.memberIds.length + ids.length > MAX_GROUP) throw badRequest('messages.request_invalid', `A group has at most ${MAX_GROUP} members.`);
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
      notify(svc, { userId: id, type: 'conversation_member_added', conversationId: target.id, actorId: userId, title: `${actor.displayName} added you to a group`, body: conversationTitle(svc, target, id) });
    }
    conversationChanged(svc, target);
    return conversationView(svc, target, userId);
  });

  r.patch('/api/conversations/:conversationId', ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    if (c.type !== 'group') throw badRequest('messages.request_invalid', 'Only groups have a name.');
    c.name = readGroupName(objectBody(body)) ?? null;
    c.updatedAt = svc.now();
    conversationChanged(svc, c);
    return conversationView(svc, c, userId);
  });

  const base = '/api/conversations/:conversationId';
  r.get(`${base}/messages`, ({ userId, params, query }) =>
    timelinePage(svc, conv(params.conversationId, userId).id, userId, query.get('before') || null, intQuery(query, 'limit', 50, 1, 100)),
  );

  r.get(`${base}/messages/:messageId/context`, ({ userId, params, query }) =>
    contextWindow(svc, conv(params.conversationId, userId).id, params.messageId, userId, intQuery(query, 'before', 25, 0, 100), intQuery(query, 'after', 25, 0, 100)),
  );

  r.post(`${base}/messages`, ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    requireWritableConversation(svc, c, userId);
    const input = readMessageInput(svc, objectBody(body, 'messages.request_invalid'), c.id, userId, false);
    return messageView(svc, postConversationMessage(svc, c, newMessage(svc, { conversationId: c.id }, userId, input)), userId);
  });

  r.patch(`${base}/messages/:messageId`, ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    if (m.authorId !== userId) throw operationForbidden();
    const b = objectBody(body, 'messages.request_invalid');
    const input = readMessageInput(svc, { content: b.content, suppressLinkPreview: b.suppressLinkPreview }, c.id, userId, false);
    m.content = input.content;
    m.linkPreview = input.linkPreview;
    m.editedAt = svc.now();
    broadcastUpdate(svc, c, m);
    return messageView(svc, m, userId);
  });

  r.delete(`${base}/messages/:messageId`, ({ userId, params }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    if (m.authorId !== userId) throw operationForbidden();
    m.isDeleted = true;
    m.reactions = [];
    svc.hub.send({ users: c.memberIds, groups: [conversationGroup(c.id)] }, 'ConversationMessageDeleted', { conversationId: c.id, messageId: m.id });
  });

  r.post(`${base}/messages/:messageId/report`, ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    reportMessage(svc, requireMessage(svc, c.id, params.messageId), userId, body);
  });

  r.put(`${base}/messages/:messageId/reactions/me`, ({ userId, params, body }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    const key = readReactionKey(svc, objectBody(body));
    if (key.customEmojiId && !svc.member(svc.state.emojis[key.customEmojiId].serverId, userId)) throw operationForbidden();
    setReaction(m, key, userId, true);
    broadcastReactions(svc, c, m);
    return { reactions: reactionsView(svc, m.reactions, userId) };
  });

  r.delete(`${base}/messages/:messageId/reactions/me`, ({ userId, params, body, query }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    setReaction(m, readReactionKey(svc, reactionSource(body, query)), userId, false);
    broadcastReactions(svc, c, m);
    return { reactions: reactionsView(svc, m.reactions, userId) };
  });

  /** Only the author clears every reaction of a conversation message. */
  r.delete(`${base}/messages/:messageId/reactions`, ({ userId, params }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    if (m.authorId !== userId) throw operationForbidden();
    m.reactions = [];
    broadcastReactions(svc, c, m);
  });

  r.get(`${base}/messages/:messageId/reactions/details`, ({ userId, params, query }) => {
    const c = conv(params.conversationId, userId);
    const m = requireMessage(svc, c.id, params.messageId);
    const src = Object.fromEntries(query);
    return reactionDetails(svc, m, userId, src.customEmojiId || src.unicodeEmoji ? readReactionKey(svc, src) : null);
  });

  r.post(`${base}/voice/join`, ({ userId, params }) => {
    const c = conv(params.conversationId, userId);
    if (c.type === 'direct') {
      const other = c.memberIds.find((id) => id !== userId);
      if (other && blockedEitherWay(svc, userId, other)) throw forbidden('voice.conversation_call_blocked', 'A call cannot be started here.');
    }
    return joinVoice(svc, userId, 'conversation', c.id, null, { canPublishMicrophone: true, canShareScreen: true });
  });

  r.post(`${base}/voice/leave`, ({ userId, params }) => {
    const session = svc.voice.get(userId);
    if (session && session.scope === 'conversation' && session.roomId === params.conversationId) leaveVoice(svc, userId);
  });

  r.get(`${base}/voice/participants`, ({ userId, params }) => participantsOf(svc, 'conversation', conv(params.conversationId, userId).id));

  r.post(`${base}/voice/ping`, ({ userId, params }) => {
    const c = conv(params.conversationId, userId);
    if (c.type === 'direct') {
      const other = c.memberIds.find((id) => id !== userId);
      if (other && blockedEitherWay(svc, userId, other)) throw forbidden('voice.conversation_call_blocked', 'A call cannot be started here.');
    }
    const actor = svc.state.users[userId];
    for (const id of c.memberIds) {
      if (id === userId || blockedEitherWay(svc, id, userId)) continue;
      svc.hub.send({ users: [id] }, 'ConversationVoicePingReceived', {
        conversationId: c.id,
        conversationName: c.name ?? '',
        actorUserId: userId,
        actorDisplayName: actor.displayName,
      });
      notify(svc, { userId: id, type: 'conversation_voice_ping', conversationId: c.id, actorId: userId, title: `${actor.displayName} is calling`, body: conversationTitle(svc, c, id) });
    }
  });
}
