import { api } from '../client';
import type { JsonRecord, MessageAttachmentRef, MessageContext, MessagePage, ReactionKey, UploadFileInfo, UploadSession } from '../records';
import { answer, done, path, query } from '../request';
import { CONTEXT_AFTER, CONTEXT_BEFORE, MESSAGE_PAGE_SIZE } from './conversations';
import { linkPreviewFields, reactionKey } from './reactions';
import { uploadBody } from './users';

export interface SendChannelMessageInput<Preview = JsonRecord> {
  content: string;
  replyToMessageId?: string | null;
  attachments?: MessageAttachmentRef[];
  linkPreview?: Preview | null;
  suppressLinkPreview?: boolean;
}

export interface MessageSearchInput {
  q: string;
  authorId?: string | null;
  beforeMessageId?: string | null;
  limit?: number | null;
}

/** Pins arrive as a list, or wrapped as `messages` or `items`; anything else is empty. */
export function normalizePins<Message>(answerBody: unknown): Message[] {
  if (Array.isArray(answerBody)) return answerBody as Message[];
  if (typeof answerBody === 'object' && answerBody !== null) {
    const { messages, items } = answerBody as { messages?: unknown; items?: unknown };
    if (Array.isArray(messages)) return messages as Message[];
    if (Array.isArray(items)) return items as Message[];
  }
  return [];
}

function recordOrNothing<T>(body: unknown): T | undefined {
  return typeof body === 'object' && body !== null && !Array.isArray(body) ? (body as T) : undefined;
}

export const messageApi = {
  getMessages<Message = JsonRecord>(
    channelId: string,
    before?: string | null,
    limit: number = MESSAGE_PAGE_SIZE,
  ): Promise<MessagePage<Message>> {
    return answer(api.get(path`/channels/${channelId}/messages`, { params: query({ before, limit }) }));
  },
  getMessageContext<Message = JsonRecord>(
    channelId: string,
    messageId: string,
    before: number = CONTEXT_BEFORE,
    after: number = CONTEXT_AFTER,
  ): Promise<MessageContext<Message>> {
    return answer(api.get(path`/channels/${channelId}/messages/${messageId}/context`, { params: query({ before, after }) }));
  },
  /** The answer is not stored by the caller: the hub's NewMessage adds the message. */
  send<Message = JsonRecord, Preview = JsonRecord>(channelId: string, input: SendChannelMessageInput<Preview>): Promise<Message> {
    return answer(
      api.post(path`/channels/${channelId}/messages`, {
        content: input.content,
        replyToMessageId: input.replyToMessageId ?? null,
        attachments: (input.attachments ?? []).map(({ objectKey, fileName }) => ({ objectKey, fileName })),
        ...linkPreviewFields(input.linkPreview, input.suppressLinkPreview),
      }),
    );
  },
  executeCommand(channelId: string, commandId: string, rawInput: string): Promise<void> {
    return done(api.post(path`/channels/${channelId}/interactions/commands`, { commandId, rawInput }));
  },
  createAttachmentUploadSession(channelId: string, file: UploadFileInfo): Promise<UploadSession> {
    return answer(api.post(path`/channels/${channelId}/messages/attachments/upload-session`, uploadBody(file)));
  },
  getAttachmentAccessUrl(channelId: string, messageId: string, attachmentId: string): Promise<{ url: string }> {
    return answer(api.get(path`/channels/${channelId}/messages/${messageId}/attachments/${attachmentId}/access-url`));
  },
  edit<Message = JsonRecord>(channelId: string, messageId: string, content: string, suppressLinkPreview?: boolean): Promise<Message> {
    return answer(
      api.patch(path`/channels/${channelId}/messages/${messageId}`, {
        content,
        ...linkPreviewFields(undefined, suppressLinkPreview),
      }),
    );
  },
  delete(channelId: string, messageId: string): Promise<void> {
    return done(api.delete(path`/channels/${channelId}/messages/${messageId}`));
  },
  /** Status 409 means the message was already reported. */
  report(channelId: string, messageId: string, reason?: string | null): Promise<void> {
    const body = reason !== undefined && reason !== null ? { reason } : {};
    return done(api.post(path`/channels/${channelId}/messages/${messageId}/report`, body));
  },
  /** The answer may lack the message; the caller then sets `pinnedAt` itself. */
  async pin<Message = JsonRecord>(channelId: string, messageId: string): Promise<Message | undefined> {
    return recordOrNothing<Message>(await answer(api.put(path`/channels/${channelId}/messages/${messageId}/pin`)));
  },
  async unpin<Message = JsonRecord>(channelId: string, messageId: string): Promise<Message | undefined> {
    return recordOrNothing<Message>(await answer(api.delete(path`/channels/${channelId}/messages/${messageId}/pin`)));
  },
  async getPins<Message = JsonRecord>(channelId: string): Promise<Message[]> {
    return normalizePins<Message>(await answer(api.get(path`/channels/${channelId}/pins`)));
  },
  search<Page = JsonRecord>(channelId: string, input: MessageSearchInput): Promise<Page> {
    const { q, authorId, beforeMessageId, limit } = input;
    return answer(api.get(path`/channels/${channelId}/messages/search`, { params: query({ q, authorId, beforeMessageId, limit }) }));
  },
  clearAllReactions(channelId: string, messageId: string): Promise<void> {
    return done(api.delete(path`/channels/${channelId}/messages/${messageId}/reactions`));
  },
  getReactionDetails<Details = JsonRecord>(channelId: string, messageId: string, key: ReactionKey): Promise<Details> {
    return answer(api.get(path`/channels/${channelId}/messages/${messageId}/reactions/details`, { params: query(reactionKey(key)) }));
  },
  addReaction<Reactions = JsonRecord>(channelId: string, messageId: string, key: ReactionKey): Promise<Reactions> {
    return answer(api.put(path`/channels/${channelId}/messages/${messageId}/reactions/me`, reactionKey(key)));
  },
  removeReaction<Reactions = JsonRecord>(channelId: string, messageId: string, key: ReactionKey): Promise<Reactions> {
    return answer(api.delete(path`/channels/${channelId}/messages/${messageId}/reactions/me`, { data: reactionKey(key) }));
  },
  removeUserReaction<Reactions = JsonRecord>(channelId: string, messageId: string, userId: string, key: ReactionKey): Promise<Reactions> {
    return answer(api.delete(path`/channels/${channelId}/messages/${messageId}/reactions/users/${userId}`, { data: reactionKey(key) }));
  },
  getReadState<ReadState = JsonRecord>(channelId: string): Promise<ReadState> {
    return answer(api.get(path`/channels/${channelId}/read-state`));
  },
  updateReadState<ReadState = JsonRecord>(channelId: string, lastReadMessageId: string): Promise<ReadState> {
    return answer(api.put(path`/channels/${channelId}/read-state`, { lastReadMessageId }));
  },
};
