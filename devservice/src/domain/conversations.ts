import type { Service } from '../core/service.ts';
import { forbidden } from '../core/errors.ts';
import type { Conversation, Message } from '../core/state.ts';
import { conversationTitle, messageView, reactionsView } from './views.ts';
import { plainText, storeMessage } from './messaging.ts';
import { areFriends, blockedEitherWay, directConversationBetween } from './social.ts';
import { notify } from './notifications.ts';
import { toConversation, toUsers } from './events.ts';
import { dropMessageFiles } from './attachmentFiles.ts';

export function conversationsOf(svc: Service, userId: string): Conversation[] {
  return Object.values(svc.state.conversations).filter((c) => c.memberIds.includes(userId));
}

/** Creation, renames and new members: every member's conversation list reloads the summary. */
export function conversationChanged(svc: Service, c: Conversation): void {
  toUsers(svc, c.memberIds, 'ConversationUpdated', { conversationId: c.id });
}

/** Whether `from` may write to `to` in a direct conversation: no block either way, and DM privacy respected. */
export function directMessageRefusal(svc: Service, from: string, to: string): 'blocked' | 'disabled' | null {
  if (blockedEitherWay(svc, from, to)) return 'blocked';
  const target = svc.state.users[to];
  if (target && !target.allowDirectMessagesFromNonFriends && !areFriends(svc, from, to)) return 'disabled';
  return null;
}

export function requireWritableConversation(svc: Service, c: Conversation, userId: string): void {
  if (c.type !== 'direct') return;
  const other = c.memberIds.find((id) => id !== userId);
  if (other && directMessageRefusal(svc, userId, other))
    throw forbidden('messages.direct_message_blocked', 'This user is not accepting messages from you.');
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

/** Stores and announces a conversation message; the other members are notified. */
export function postConversationMessage(svc: Service, c: Conversation, m: Message): Message {
  storeMessage(svc, m);
  c.updatedAt = m.createdAt;
  toConversation(svc, c, 'ConversationMessageCreated', (uid: string) => messageView(svc, m, uid));
  const author = svc.state.users[m.authorId];
  for (const id of c.memberIds) {
    if (id === m.authorId || blockedEitherWay(svc, id, m.authorId)) continue;
    notify(svc, {
      userId: id,
      type: 'conversation_message_received',
      conversationId: c.id,
      conversationMessageId: m.id,
      actorId: m.authorId,
      title:
        c.type === 'group' ? `${author.displayName} wrote in ${conversationTitle(svc, c, id)}` : `${author.displayName} sent you a message`,
      body: plainText(svc, m.content),
    });
  }
  return m;
}

export function conversationMessageUpdated(svc: Service, c: Conversation, m: Message): void {
  toConversation(svc, c, 'ConversationMessageUpdated', (uid: string) => messageView(svc, m, uid));
}

export function conversationReactionsUpdated(svc: Service, c: Conversation, m: Message): void {
  toConversation(svc, c, 'ConversationMessageReactionUpdated', (uid: string) => ({
    conversationId: c.id,
    messageId: m.id,
    reactions: reactionsView(svc, m.reactions, uid),
  }));
}

export function deleteConversationMessage(svc: Service, c: Conversation, m: Message): void {
  m.isDeleted = true;
  m.reactions = [];
  dropMessageFiles(svc, m);
  toConversation(svc, c, 'ConversationMessageDeleted', { conversationId: c.id, messageId: m.id });
}
