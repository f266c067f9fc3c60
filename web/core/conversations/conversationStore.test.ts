import { beforeEach, describe, expect, it } from 'vitest';
import { readMessage, type ConversationMessage } from '../messages/records';
import { useConversationStore } from './conversationStore';
import type { ConversationSummary } from './records';

const conversations = () => useConversationStore.getState();

beforeEach(() => conversations().reset());

describe('conversation store', () => {
  const cmsg = (id: string, createdAt: string, extra: Record<string, unknown> = {}) =>
    readMessage({
      id,
      conversationId: 'k1',
      authorId: 'ayla',
      authorDisplayName: 'Ayla',
      content: id,
      createdAt,
      ...extra,
    }) as ConversationMessage;
  const summary = (lastMessage: ConversationMessage | null): ConversationSummary => ({
    id: 'k1',
    type: 'direct',
    name: null,
    members: [{ userId: 'ayla', username: 'ayla', displayName: 'Ayla', avatarUrl: 'a.png', status: 'online' }],
    lastMessage,
    lastMessageAt: lastMessage?.createdAt ?? null,
    updatedAt: '2026-01-01T00:00:00Z',
  });

  it("keeps the summary's last message the same as the history's newest", () => {
    const first = cmsg('m1', '2026-01-01T10:00:00Z');
    conversations().setConversationSummaries([summary(first)]);
    conversations().setMessages('k1', [first], false, 'm1');

    const second = cmsg('m2', '2026-01-01T10:05:00Z');
    conversations().appendMessage(second);
    expect(conversations().summaries.k1).toMatchObject({ lastMessage: second, lastMessageAt: second.createdAt });

    const edited = cmsg('m2', '2026-01-01T10:05:00Z', { content: 'edited' });
    conversations().updateMessage(edited);
    expect(conversations().summaries.k1.lastMessage).toBe(edited);

    conversations().deleteMessage('k1', 'm2');
    expect(conversations().summaries.k1.lastMessage).toBe(first);
    expect(conversations().messages.get('k1')).toEqual([first]);
  });

  it('takes a profile change into members, last message and history, ignoring null values for members', () => {
    const first = cmsg('m1', '2026-01-01T10:00:00Z');
    conversations().setConversationSummaries([summary(first)]);
    conversations().setMessages('k1', [first], false, 'm1');
    conversations().updateUserProfile('ayla', { authorDisplayName: 'Ayla K', authorAvatarUrl: null, authorUsername: 'aylak' });
    expect(conversations().summaries.k1.members[0]).toMatchObject({ displayName: 'Ayla K', avatarUrl: 'a.png', username: 'aylak' });
    expect(conversations().summaries.k1.lastMessage).toMatchObject({ authorDisplayName: 'Ayla K', authorUsername: 'aylak' });
    expect(conversations().messages.get('k1')![0]).toMatchObject({ authorDisplayName: 'Ayla K', authorAvatarUrl: null });
  });
});
