import { api } from '../client';
import type { JsonRecord, MessageContext, MessagePage, ReactionKey, VoiceJoinGrant, VoiceParticipantEntry } from '../records';
import { answer, done, path, query } from '../request';
import { linkPreviewFields, reactionKey } from './reactions';

export const MESSAGE_PAGE_SIZE = 50;
export const CONTEXT_BEFORE = 25;
export const CONTEXT_AFTER = 25;

export interface SendConversationMessageInput<Preview = JsonRecord> {
  content: string;
  linkPreview?: Preview | null;
  suppressLinkPreview?: boolean;
}

function optionalName(name: string | null | undefined): { name?: string } {
  return name !== undefined && name !== null && name !== '' ? { name } : {};
}

export const conversationApi = {
  getAll<Summary = JsonRecord>(): Promise<Summary[]> {
    return answer(api.get('/conversations'));
  },
  getConversation<Summary = JsonRecord>(conversationId: string): Promise<Summary> {
    return answer(api.get(path`/conversations/${conversationId}`));
  },
  createDirectConversation<Summary = JsonRecord>(userId: string): Promise<Summary> {
    return answer(api.post(path`/conversations/direct/${userId}`));
  },
  createGroupConversation<Summary = JsonRecord>(memberUserIds: string[], name?: string | null): Promise<Summary> {
    return answer(api.post('/conversations/group', { memberUserIds, ...optionalName(name) }));
  },
  addMembers<Summary = JsonRecord>(conversationId: string, userIds: string[], name?: string | null): Promise<Summary> {
    return answer(api.post(path`/conversations/${conversationId}/members`, { userIds, ...optionalName(name) }));
  },
  updateConversation<Summary = JsonRecord>(conversationId: string, name: string): Promise<Summary> {
    return answer(api.patch(path`/conversations/${conversationId}`, { name }));
  },

  getMessages<Message = JsonRecord>(
    conversationId: string,
    before?: string | null,
    limit: number = MESSAGE_PAGE_SIZE,
  ): Promise<MessagePage<Message>> {
    return answer(api.get(path`/conversations/${conversationId}/messages`, { params: query({ before, limit }) }));
  },
  getMessageContext<Message = JsonRecord>(
    conversationId: string,
    messageId: string,
    before: number = CONTEXT_BEFORE,
    after: number = CONTEXT_AFTER,
  ): Promise<MessageContext<Message>> {
    return answer(api.get(path`/conversations/${conversationId}/messages/${messageId}/context`, { params: query({ before, after }) }));
  },
  sendMessage<Message = JsonRecord, Preview = JsonRecord>(
    conversationId: string,
    input: SendConversationMessageInput<Preview>,
  ): Promise<Message> {
    return answer(
      api.post(path`/conversations/${conversationId}/messages`, {
        content: input.content,
        ...linkPreviewFields(input.linkPreview, input.suppressLinkPreview),
      }),
    );
  },
  editMessage<Message = JsonRecord>(
    conversationId: string,
    messageId: string,
    content: string,
    suppressLinkPreview?: boolean,
  ): Promise<Message> {
    return answer(
      api.patch(path`/conversations/${conversationId}/messages/${messageId}`, {
        content,
        ...linkPreviewFields(undefined, suppressLinkPreview),
      }),
    );
  },
  deleteMessage(conversationId: string, messageId: string): Promise<void> {
    return done(api.delete(path`/conversations/${conversationId}/messages/${messageId}`));
  },
  /** Status 409 means the message was already reported. */
  reportMessage(conversationId: string, messageId: string, reason?: string | null): Promise<void> {
    const body = reason !== undefined && reason !== null ? { reason } : {};
    return done(api.post(path`/conversations/${conversationId}/messages/${messageId}/report`, body));
  },
  clearAllReactions(conversationId: string, messageId: string): Promise<void> {
    return done(api.delete(path`/conversations/${conversationId}/messages/${messageId}/reactions`));
  },
  getReactionDetails<Details = JsonRecord>(conversationId: string, messageId: string, key: ReactionKey): Promise<Details> {
    return answer(
      api.get(path`/conversations/${conversationId}/messages/${messageId}/reactions/details`, {
        params: query(reactionKey(key)),
      }),
    );
  },
  addReaction<Reactions = JsonRecord>(conversationId: string, messageId: string, key: ReactionKey): Promise<Reactions> {
    return answer(api.put(path`/conversations/${conversationId}/messages/${messageId}/reactions/me`, reactionKey(key)));
  },
  removeReaction<Reactions = JsonRecord>(conversationId: string, messageId: string, key: ReactionKey): Promise<Reactions> {
    return answer(api.delete(path`/conversations/${conversationId}/messages/${messageId}/reactions/me`, { data: reactionKey(key) }));
  },

  joinVoice(conversationId: string): Promise<VoiceJoinGrant> {
    return answer(api.post(path`/conversations/${conversationId}/voice/join`));
  },
  leaveVoice(conversationId: string): Promise<void> {
    return done(api.post(path`/conversations/${conversationId}/voice/leave`));
  },
  getVoiceParticipants(conversationId: string): Promise<VoiceParticipantEntry[]> {
    return answer(api.get(path`/conversations/${conversationId}/voice/participants`));
  },
  pingVoice(conversationId: string): Promise<void> {
    return done(api.post(path`/conversations/${conversationId}/voice/ping`));
  },
};
