// Rules of the channel timeline that do not depend on the page: grouping of consecutive messages, the
// unread-recent mark and the reply preview text.
import type { ChannelMessage, Message, ReplyReference } from '../../core/messages/records';
import { mentionsAsLabels, type MentionDirectory } from './mentionTokens';

/** A later message of the same author continues the group up to this many seconds after the previous one. */
export const GROUP_WINDOW_SECONDS = 300;

const timeOf = (iso: string) => {
  const value = Date.parse(iso);
  return Number.isNaN(value) ? null : value;
};

/** Whether the message opens a new group (shows avatar, author and time) after `previous`. */
export function showsHeader(
  previous: Pick<Message, 'authorId' | 'createdAt'> | undefined,
  message: Pick<Message, 'authorId' | 'createdAt'>,
): boolean {
  if (!previous || previous.authorId !== message.authorId) return true;
  const before = timeOf(previous.createdAt);
  const now = timeOf(message.createdAt);
  if (before === null || now === null) return true;
  return now - before > GROUP_WINDOW_SECONDS * 1000;
}

export interface UnreadMarkers {
  currentUserId: string | null;
  /** The current user's join time in the server, when known. */
  joinedAt: string | null;
  firstUnreadMessageId: string | null;
  firstUnreadAt: string | null;
}

/** Whether the row carries the unread-recent mark (amber bar and tint). */
export function isUnreadRecent(message: Pick<ChannelMessage, 'id' | 'authorId' | 'createdAt'>, markers: UnreadMarkers): boolean {
  if (markers.currentUserId && message.authorId === markers.currentUserId) return false;
  const created = timeOf(message.createdAt);
  if (created === null) return false;
  const joined = markers.joinedAt ? timeOf(markers.joinedAt) : null;
  if (joined !== null && joined >= created) return false;
  if (markers.firstUnreadMessageId && message.id === markers.firstUnreadMessageId) return true;
  const firstUnread = markers.firstUnreadAt ? timeOf(markers.firstUnreadAt) : null;
  return firstUnread !== null && created > firstUnread;
}

export const REPLY_PREVIEW_LENGTH = 72;

/** Collapses white space runs to one space, trims and cuts to `length` characters. */
export function previewText(text: string, length: number): string {
  return Array.from(text.replace(/\s+/g, ' ').trim()).slice(0, length).join('');
}

/** The quoted text under a reply: mentions as "@label", one line, at most 72 characters; null when deleted. */
export function replyPreview(reply: Pick<ReplyReference, 'content' | 'isDeleted'>, directory: MentionDirectory): string | null {
  if (reply.isDeleted) return null;
  return previewText(mentionsAsLabels(reply.content, directory), REPLY_PREVIEW_LENGTH);
}
