import type { ChannelMessage, ConversationMessage, Message } from '../messages/records';

// Message records for store, dispatch and benchmark runs, with plain defaults.

const base = (id: string): Omit<Message, 'channelId' | 'conversationId'> => ({
  id,
  authorId: 'ada',
  authorUsername: 'ada',
  authorDisplayName: 'Ada',
  authorAvatarUrl: null,
  content: `text ${id}`,
  createdAt: '2026-01-01T10:00:00.000Z',
  editedAt: null,
  pinnedAt: null,
  isDeleted: false,
  replyTo: null,
  attachments: [],
  reactions: [],
  linkPreview: null,
});

export const channelMessageRecord = (id: string, extra: Partial<ChannelMessage> = {}): ChannelMessage => ({
  ...base(id),
  channelId: 'c1',
  ...extra,
});

export const conversationMessageRecord = (id: string, extra: Partial<ConversationMessage> = {}): ConversationMessage => ({
  ...base(id),
  conversationId: 'k1',
  ...extra,
});
