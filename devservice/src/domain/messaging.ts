import type { Service } from '../core/service.ts';
import { badRequest, conflict, notFound } from '../core/errors.ts';
import type { Attachment, LinkPreview, Message, StoredReaction } from '../core/state.ts';
import { abs, messageView, reactionView } from './views.ts';
import { intQuery, objectBody, optionalString, type Body } from './validate.ts';
import { takeUpload } from './uploads.ts';
import { fixturePreview } from './linkPreviews.ts';

export const MAX_CONTENT = 4000;
export const MAX_ATTACHMENTS = 10;

function visibleTimeline(svc: Service, scopeId: string): Message[] {
  return (svc.state.timelines[scopeId] ?? []).map((id) => svc.state.messages[id]).filter((m) => m && !m.isDeleted);
}

/** A page of a channel's or conversation's history, newest last: `before` (a message id) and `limit` (1 to 100, 50) from the query. */
export function timelinePage(svc: Service, scopeId: string, viewerId: string, query: URLSearchParams) {
  const before = query.get('before') || null;
  const limit = intQuery(query, 'limit', 50, 1, 100);
  const list = visibleTimeline(svc, scopeId);
  let end = list.length;
  if (before) {
    const i = list.findIndex((m) => m.id === before);
    if (i < 0) {
      const anchor = svc.state.messages[before];
      if (!anchor || (anchor.channelId !== scopeId && anchor.conversationId !== scopeId)) {
        throw badRequest('messages.request_invalid', 'Unknown "before" message.');
      }
      end = list.findIndex((m) => m.createdAt >= anchor.createdAt);
      if (end < 0) end = list.length;
    } else {
      end = i;
    }
  }
  const start = Math.max(0, end - limit);
  const page = list.slice(start, end);
  return {
    messages: page.map((m) => messageView(svc, m, viewerId)),
    hasMore: start > 0,
    oldestId: page[0]?.id ?? null,
  };
}

/** The messages around one: `before` and `after` (0 to 100, 25 each) from the query. */
export function contextWindow(svc: Service, scopeId: string, messageId: string, viewerId: string, query: URLSearchParams) {
  const before = intQuery(query, 'before', 25, 0, 100);
  const after = intQuery(query, 'after', 25, 0, 100);
  const list = visibleTimeline(svc, scopeId);
  const i = list.findIndex((m) => m.id === messageId);
  if (i < 0) throw notFound('messages.message_not_found', 'Message not found.');
  const start = Math.max(0, i - before);
  return {
    messages: list.slice(start, i + after + 1).map((m) => messageView(svc, m, viewerId)),
    hasOlder: start > 0,
    messageId,
  };
}

function readLinkPreview(raw: unknown): LinkPreview | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.url !== 'string' || !/^https?:\/\//i.test(r.url)) return null;
  const text = (k: string) => (typeof r[k] === 'string' ? (r[k] as string).slice(0, 500) : null);
  const image = text('imageUrl');
  return {
    url: r.url.slice(0, 2000),
    siteName: text('siteName'),
    title: text('title'),
    description: text('description'),
    imageUrl: image && /^https?:\/\//i.test(image) ? image : null,
  };
}

const FIRST_URL = /\bhttps?:\/\/[^\s<]+/i;

export interface MessageInput {
  content: string;
  replyToMessageId: string | null;
  attachments: Attachment[];
  linkPreview: LinkPreview | null;
}

/** Validates a send or edit body; uploads named by the body are checked against the author and scope. */
export function readMessageInput(svc: Service, b: Body, scopeId: string, authorId: string, allowAttachments: boolean): MessageInput {
  if (b.content !== undefined && b.content !== null && typeof b.content !== 'string')
    throw badRequest('messages.content_invalid', 'The content must be text.');
  const content = ((b.content as string | undefined) ?? '').trim();
  if (content.length > MAX_CONTENT) throw badRequest('messages.content_invalid', 'The message is too long.', { max: MAX_CONTENT });
  const attachments: Attachment[] = [];
  if (b.attachments !== undefined && b.attachments !== null) {
    if (!Array.isArray(b.attachments)) throw badRequest('messages.request_invalid', '"attachments" must be a list.');
    if (!allowAttachments && b.attachments.length > 0) throw badRequest('messages.request_invalid', 'Attachments are not accepted here.');
    if (b.attachments.length > MAX_ATTACHMENTS)
      throw badRequest('messages.attachment_limit_exceeded', 'Too many attachments.', { max: MAX_ATTACHMENTS });
    const seen = new Set<string>();
    for (const raw of b.attachments) {
      const key = raw && typeof raw === 'object' ? (raw as Record<string, unknown>).objectKey : undefined;
      if (typeof key !== 'string') throw badRequest('messages.attachment_upload_invalid', 'Each attachment needs an objectKey.');
      if (seen.has(key)) throw badRequest('messages.attachment_duplicate', 'The same file is attached twice.');
      seen.add(key);
      const upload = takeUpload(svc, key, 'attachment', authorId, scopeId, 'messages.attachment_upload_invalid');
      const given = (raw as Record<string, unknown>).fileName;
      const fileName = typeof given === 'string' && given.trim() && !/[\\/]/.test(given) ? given.trim().slice(0, 255) : upload.fileName;
      attachments.push({
        id: svc.nextId(),
        objectKey: upload.objectKey,
        fileName,
        contentType: upload.contentType,
        sizeBytes: upload.sizeBytes,
        isImage: upload.contentType.startsWith('image/'),
        url: `/storage/objects/${upload.objectKey}`,
      });
    }
  }
  if (!content && attachments.length === 0) throw badRequest('messages.content_required', 'A message needs content or an attachment.');
  let replyToMessageId: string | null = null;
  if (b.replyToMessageId !== undefined && b.replyToMessageId !== null) {
    if (typeof b.replyToMessageId !== 'string') throw badRequest('messages.request_invalid', '"replyToMessageId" must be text.');
    const target = svc.state.messages[b.replyToMessageId];
    if (!target || (target.channelId !== scopeId && target.conversationId !== scopeId) || target.isDeleted) {
      throw badRequest('messages.reply_target_not_found', 'The replied message does not exist.');
    }
    replyToMessageId = target.id;
  }
  let linkPreview: LinkPreview | null = null;
  if (b.suppressLinkPreview !== true) {
    const url = FIRST_URL.exec(content)?.[0];
    const given = readLinkPreview(b.linkPreview);
    if (given && url && given.url === url) linkPreview = given;
    else if (url) linkPreview = fixturePreview(url);
  }
  return { content, replyToMessageId, attachments, linkPreview };
}

export function storeMessage(svc: Service, m: Message): void {
  svc.state.messages[m.id] = m;
  (svc.state.timelines[m.channelId ?? m.conversationId!] ??= []).push(m.id);
}

export function newMessage(
  svc: Service,
  scope: { channelId?: string; conversationId?: string },
  authorId: string,
  input: MessageInput,
): Message {
  for (const a of input.attachments) svc.state.uploads[a.objectKey].consumed = true;
  return {
    id: svc.nextId(),
    channelId: scope.channelId ?? null,
    conversationId: scope.conversationId ?? null,
    authorId,
    content: input.content,
    createdAt: svc.now(),
    editedAt: null,
    pinnedAt: null,
    isDeleted: false,
    replyToId: input.replyToMessageId,
    attachments: input.attachments,
    reactions: [],
    linkPreview: input.linkPreview,
  };
}

export interface ReactionKey {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmojiId: string | null;
}

/** The reaction key of a body or query: `customEmojiId` or `unicodeEmoji`. */
/** Emoji characters only: pictographs, flags and keycaps with their joiners, variation selectors and skin tones. */
const EMOJI_TEXT = /^[\p{Extended_Pictographic}\p{Emoji_Modifier}\p{Regional_Indicator}\u200d\ufe0f\u20e3#*0-9\u{E0020}-\u{E007F}]+$/u;
const EMOJI_BASE = /[\p{Extended_Pictographic}\p{Regional_Indicator}\u20e3]/u;
const isEmojiText = (text: string) => EMOJI_TEXT.test(text) && EMOJI_BASE.test(text);

export function readReactionKey(svc: Service, source: Record<string, unknown>): ReactionKey {
  const custom = source.customEmojiId;
  const unicode = source.unicodeEmoji;
  if (typeof custom === 'string' && custom) {
    if (!svc.state.emojis[custom]) throw badRequest('messages.request_invalid', 'Unknown custom emoji.');
    return { key: custom, kind: 'custom', unicodeEmoji: null, customEmojiId: custom };
  }
  if (typeof unicode === 'string' && unicode.trim() && unicode.length <= 32) {
    if (!isEmojiText(unicode.trim())) throw badRequest('messages.request_invalid', 'Not an emoji.');
    return { key: unicode.trim(), kind: 'unicode', unicodeEmoji: unicode.trim(), customEmojiId: null };
  }
  throw badRequest('messages.request_invalid', 'Name a reaction with customEmojiId or unicodeEmoji.');
}

/** The reaction key of a removal: from the body, else from the query. */
export function readReactionKeyFromRequest(svc: Service, body: unknown, query: URLSearchParams): ReactionKey {
  const b = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  return readReactionKey(svc, b.customEmojiId || b.unicodeEmoji ? b : Object.fromEntries(query));
}

export function setReaction(m: Message, key: ReactionKey, userId: string, present: boolean): void {
  let r = m.reactions.find((x) => x.key === key.key);
  if (present) {
    if (!r) m.reactions.push((r = { ...key, userIds: [] } as StoredReaction));
    if (!r.userIds.includes(userId)) r.userIds.push(userId);
  } else if (r) {
    r.userIds = r.userIds.filter((id) => id !== userId);
    if (r.userIds.length === 0) m.reactions = m.reactions.filter((x) => x !== r);
  }
}

export function reactionDetails(svc: Service, m: Message, viewerId: string, key: ReactionKey | null) {
  return {
    reactions: m.reactions
      .filter((r) => !key || r.key === key.key)
      .map((r) => {
        return {
          ...reactionView(svc, r, viewerId),
          users: r.userIds.map((id) => {
            const u = svc.state.users[id];
            return { userId: id, displayName: u?.displayName ?? '', avatarUrl: abs(svc, u?.avatarUrl), isCurrentUser: id === viewerId };
          }),
        };
      }),
  };
}

export const MENTION_USER = /<@([0-9a-fA-F-]{36})>/g;
export const MENTION_ROLE = /<@&([0-9a-fA-F-]{36})>/g;

/** Readable text of a message for notification bodies: mention tokens become names. */
export function plainText(svc: Service, content: string): string {
  return content
    .replace(MENTION_ROLE, (_, id) => `@${svc.state.roles[id]?.name ?? 'role'}`)
    .replace(MENTION_USER, (_, id) => `@${svc.state.users[id]?.displayName ?? 'user'}`)
    .slice(0, 300);
}

/** A report of someone else's message, once per user. */
export function reportMessage(svc: Service, m: Message, userId: string, body: unknown): void {
  if (m.authorId === userId) throw badRequest('messages.self_report_forbidden', 'You cannot report your own message.');
  const reason = optionalString(objectBody(body), 'reason', 'messages.report_reason_too_long', 100_000)?.trim() || null;
  if (reason && reason.length > 500)
    throw badRequest('messages.report_reason_too_long', 'The reason must be 500 characters or fewer.', { max: 500 });
  const key = `${m.id}:${userId}`;
  if (svc.state.reports[key]) throw conflict('messages.report_already_exists', 'You have already reported this message.');
  svc.state.reports[key] = { reason, createdAt: svc.now() };
}
