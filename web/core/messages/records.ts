// Message, reply, attachment, reaction and link preview records (channel and conversation messages share
// them), and their readers, also of the page and context answers (whose shapes are the REST records'). A message without its id or its place, or a
// reaction of an unknown kind, is logged under "[messages]" and left out.
import { boolOr, idText, isFields, numberOr, readList, recordWithId, skipped, textOr, textOrNull, type Fields } from '../api/fields';
import type { MessageContext, MessagePage } from '../api/records';

const AREA = 'messages';

export interface ReplyReference {
  /** The replied message's id, when the service sends it. */
  id?: string;
  authorId: string;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  content: string;
  isDeleted: boolean;
}

export interface Attachment {
  id: string;
  fileName: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
  url: string;
}

export interface CustomEmojiRef {
  id: string;
  name: string;
  imageUrl: string | null;
}

export interface Reaction {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmoji: CustomEmojiRef | null;
  count: number;
  reactedByCurrentUser: boolean;
}

export interface LinkPreview {
  url: string;
  siteName: string | null;
  title: string | null;
  description: string | null;
  imageUrl: string | null;
}

export interface Message {
  id: string;
  /** Set on channel messages. */
  channelId?: string;
  /** Set on conversation messages. */
  conversationId?: string;
  authorId: string;
  authorUsername: string;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  content: string;
  createdAt: string;
  editedAt: string | null;
  pinnedAt: string | null;
  isDeleted: boolean;
  replyTo: ReplyReference | null;
  attachments: Attachment[];
  reactions: Reaction[];
  linkPreview: LinkPreview | null;
}

export interface ChannelMessage extends Message {
  channelId: string;
}

export interface ConversationMessage extends Message {
  conversationId: string;
}

/** Where a message lives when the record itself does not say (the scope of the request that brought it). */
export type MessagePlace = { channelId: string } | { conversationId: string };

function readReply(raw: unknown): ReplyReference | null {
  if (!isFields(raw)) return null;
  const reply: ReplyReference = {
    authorId: textOr(raw.authorId),
    authorDisplayName: textOr(raw.authorDisplayName),
    authorAvatarUrl: textOrNull(raw.authorAvatarUrl),
    content: textOr(raw.content),
    isDeleted: boolOr(raw.isDeleted),
  };
  const id = idText(raw.id);
  if (id) reply.id = id;
  return reply;
}

function readAttachment(raw: unknown): Attachment | null {
  const found = recordWithId(raw, AREA, 'an attachment');
  if (!found) return null;
  const { fields: f, id } = found;
  return {
    id,
    fileName: textOr(f.fileName),
    contentType: textOr(f.contentType),
    sizeBytes: numberOr(f.sizeBytes),
    isImage: boolOr(f.isImage),
    url: textOr(f.url),
  };
}

export function readReaction(raw: unknown): Reaction | null {
  if (!isFields(raw)) return skipped(AREA, 'a reaction', 'not a record');
  const key = idText(raw.key);
  if (!key) return skipped(AREA, 'a reaction', 'no key');
  if (raw.kind !== 'unicode' && raw.kind !== 'custom') return skipped(AREA, `reaction ${key}`, `unknown kind ${JSON.stringify(raw.kind)}`);
  const emoji = raw.customEmoji;
  const customEmoji =
    isFields(emoji) && idText(emoji.id) ? { id: emoji.id as string, name: textOr(emoji.name), imageUrl: textOrNull(emoji.imageUrl) } : null;
  return {
    key,
    kind: raw.kind,
    unicodeEmoji: textOrNull(raw.unicodeEmoji),
    customEmoji,
    count: numberOr(raw.count),
    reactedByCurrentUser: boolOr(raw.reactedByCurrentUser),
  };
}

export const readReactions = (raw: unknown): Reaction[] => readList(raw, readReaction, AREA, 'reaction');

function readLinkPreview(raw: unknown): LinkPreview | null {
  if (!isFields(raw)) return null;
  const url = idText(raw.url);
  if (!url) return null;
  return {
    url,
    siteName: textOrNull(raw.siteName),
    title: textOrNull(raw.title),
    description: textOrNull(raw.description),
    imageUrl: textOrNull(raw.imageUrl),
  };
}

/** Reads a message; `place` fills in the channel or conversation when the record lacks both. */
export function readMessage(raw: unknown, place?: MessagePlace): Message | null {
  const found = recordWithId(raw, AREA, 'a message');
  if (!found) return null;
  return messageFrom(found.fields, found.id, place);
}

function messageFrom(raw: Fields, id: string, place: MessagePlace | undefined): Message | null {
  const where = placeOf(raw, place);
  if (!where) return skipped(AREA, `message ${id}`, 'no channel or conversation');
  return {
    id,
    ...where,
    authorId: textOr(raw.authorId),
    authorUsername: textOr(raw.authorUsername),
    authorDisplayName: textOr(raw.authorDisplayName),
    authorAvatarUrl: textOrNull(raw.authorAvatarUrl),
    content: textOr(raw.content),
    createdAt: textOr(raw.createdAt),
    editedAt: textOrNull(raw.editedAt),
    pinnedAt: textOrNull(raw.pinnedAt),
    isDeleted: boolOr(raw.isDeleted),
    replyTo: readReply(raw.replyTo),
    attachments: Array.isArray(raw.attachments) ? readList(raw.attachments, readAttachment, AREA, 'attachment') : [],
    reactions: Array.isArray(raw.reactions) ? readReactions(raw.reactions) : [],
    linkPreview: readLinkPreview(raw.linkPreview),
  };
}

function placeOf(raw: Fields, place: MessagePlace | undefined): MessagePlace | null {
  const channelId = idText(raw.channelId);
  if (channelId) return { channelId };
  const conversationId = idText(raw.conversationId);
  if (conversationId) return { conversationId };
  return place ?? null;
}

export function readChannelMessage(raw: unknown, channelId?: string): ChannelMessage | null {
  const message = readMessage(raw, channelId ? { channelId } : undefined);
  if (message && !message.channelId) return skipped(AREA, `message ${message.id}`, 'not a channel message');
  return message as ChannelMessage | null;
}

export function readConversationMessage(raw: unknown, conversationId?: string): ConversationMessage | null {
  const message = readMessage(raw, conversationId ? { conversationId } : undefined);
  if (message && !message.conversationId) return skipped(AREA, `message ${message.id}`, 'not a conversation message');
  return message as ConversationMessage | null;
}

function pageOf<M extends Message>(raw: unknown, read: (entry: unknown) => M | null): MessagePage<M> {
  if (!isFields(raw)) {
    skipped(AREA, 'a message page', 'not a record');
    return { messages: [], hasMore: false, oldestId: null };
  }
  const messages = readList(raw.messages, read, AREA, 'message');
  return {
    messages,
    hasMore: boolOr(raw.hasMore),
    oldestId: idText(raw.oldestId) ?? messages[0]?.id ?? null,
  };
}

export const readChannelPage = (raw: unknown, channelId: string) => pageOf(raw, (entry) => readChannelMessage(entry, channelId));
export const readConversationPage = (raw: unknown, conversationId: string) =>
  pageOf(raw, (entry) => readConversationMessage(entry, conversationId));

export function readChannelContext(raw: unknown, channelId: string): MessageContext<ChannelMessage> | null {
  if (!isFields(raw)) return skipped(AREA, 'a message context', 'not a record');
  return {
    messages: readList(raw.messages, (entry) => readChannelMessage(entry, channelId), AREA, 'message'),
    hasOlder: boolOr(raw.hasOlder),
    messageId: textOr(raw.messageId),
  };
}
