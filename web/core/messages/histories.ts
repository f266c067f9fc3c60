// The loaded histories of channels and conversations: per key (a channel or conversation id) the messages
// oldest first and the paging position. Pure operations shared by the channel message and conversation
// stores: each returns the fields to replace, or null when nothing changes, and copies only the one list it
// changes.
import type { Message, Reaction } from './records';

export interface Histories<M extends Message> {
  messages: Record<string, M[]>;
  hasMore: Record<string, boolean>;
  oldestId: Record<string, string | null>;
  loading: Record<string, boolean>;
}

export type HistoryChange<M extends Message> = Partial<Histories<M>>;

export const emptyHistories = <M extends Message>(): Histories<M> => ({ messages: {}, hasMore: {}, oldestId: {}, loading: {} });

/** The position of a message in a list, searched from the newest end (where changes mostly land), or -1. */
export function indexOfMessage(list: readonly Message[] | undefined, messageId: string): number {
  if (!list) return -1;
  for (let i = list.length - 1; i >= 0; i--) if (list[i].id === messageId) return i;
  return -1;
}

export function withPage<M extends Message>(
  state: Histories<M>,
  key: string,
  list: M[],
  hasMore: boolean,
  oldestId: string | null,
): HistoryChange<M> {
  return {
    messages: { ...state.messages, [key]: list },
    hasMore: { ...state.hasMore, [key]: hasMore },
    oldestId: { ...state.oldestId, [key]: oldestId },
  };
}

/** Older messages in front of the loaded ones, less those already loaded. */
export function withOlder<M extends Message>(
  state: Histories<M>,
  key: string,
  older: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
): HistoryChange<M> {
  const current = state.messages[key] ?? [];
  const loaded = new Set(current.map((message) => message.id));
  const fresh = older.filter((message) => !loaded.has(message.id));
  return withPage(state, key, fresh.length ? [...fresh, ...current] : current, hasMore, oldestId);
}

/**
 * Whether a list (oldest first) holds the message. A message keeps its time, so only the messages at the
 * newest end that are not older than it can be the same one: a new message costs one comparison, not a
 * search through the whole history.
 */
export function holdsMessage(list: readonly Message[] | undefined, message: Message): boolean {
  if (!list) return false;
  const time = Date.parse(message.createdAt);
  if (Number.isNaN(time)) return indexOfMessage(list, message.id) >= 0;
  for (let i = list.length - 1; i >= 0; i--) {
    if (list[i].id === message.id) return true;
    if (Date.parse(list[i].createdAt) < time) return false;
  }
  return false;
}

export function withAppended<M extends Message>(state: Histories<M>, key: string, message: M): HistoryChange<M> | null {
  const current = state.messages[key];
  if (holdsMessage(current, message)) return null;
  // concat copies a long list several times faster than a spread.
  return { messages: { ...state.messages, [key]: current ? current.concat([message]) : [message] } };
}

/** Replaces the message with the same id in the list of `key`; null when it is not loaded. */
export function withReplaced<M extends Message>(
  state: Histories<M>,
  key: string,
  messageId: string,
  replace: (message: M) => M,
): HistoryChange<M> | null {
  const current = state.messages[key];
  const index = indexOfMessage(current, messageId);
  if (!current || index < 0) return null;
  const list = current.slice();
  list[index] = replace(current[index]);
  return { messages: { ...state.messages, [key]: list } };
}

export function withRemoved<M extends Message>(state: Histories<M>, key: string, messageId: string): HistoryChange<M> | null {
  const current = state.messages[key];
  const index = indexOfMessage(current, messageId);
  if (!current || index < 0) return null;
  const list = current.slice();
  list.splice(index, 1);
  return { messages: { ...state.messages, [key]: list } };
}

export function withLoading<M extends Message>(state: Histories<M>, key: string, loading: boolean): HistoryChange<M> | null {
  if ((state.loading[key] ?? false) === loading) return null;
  return { loading: { ...state.loading, [key]: loading } };
}

export const withReactions =
  (reactions: Reaction[]) =>
  <M extends Message>(message: M): M => ({ ...message, reactions });

/** New author fields of one user; absent fields stay as they are. */
export interface AuthorProfile {
  authorDisplayName?: string | null;
  authorAvatarUrl?: string | null;
  authorUsername?: string | null;
}

/** A message by that author with the given fields merged in as they are; other messages unchanged. */
export function withAuthorProfile<M extends Message>(message: M, userId: string, profile: AuthorProfile): M {
  if (message.authorId !== userId) return message;
  const next = { ...message };
  if (profile.authorDisplayName !== undefined) next.authorDisplayName = profile.authorDisplayName ?? '';
  if (profile.authorAvatarUrl !== undefined) next.authorAvatarUrl = profile.authorAvatarUrl;
  if (profile.authorUsername !== undefined && profile.authorUsername !== null) next.authorUsername = profile.authorUsername;
  return next;
}

/** A reply reference to that author takes the new name and avatar, each only when given and not null. */
function withReplyProfile<M extends Message>(message: M, userId: string, profile: AuthorProfile): M {
  const reply = message.replyTo;
  if (!reply || reply.authorId !== userId) return message;
  const name = profile.authorDisplayName ?? reply.authorDisplayName;
  const avatar = profile.authorAvatarUrl ?? reply.authorAvatarUrl;
  if (name === reply.authorDisplayName && avatar === reply.authorAvatarUrl) return message;
  return { ...message, replyTo: { ...reply, authorDisplayName: name, authorAvatarUrl: avatar } };
}

/** Applies a profile change to a message as author and as replied author. */
export function withProfile<M extends Message>(message: M, userId: string, profile: AuthorProfile): M {
  return withReplyProfile(withAuthorProfile(message, userId, profile), userId, profile);
}

/** Every list holding a message by or replying to that user gets the change; other lists keep their identity. */
export function withProfileEverywhere<M extends Message>(
  lists: Record<string, M[]>,
  userId: string,
  profile: AuthorProfile,
): Record<string, M[]> | null {
  let out: Record<string, M[]> | null = null;
  for (const [key, list] of Object.entries(lists)) {
    let changed: M[] | null = null;
    for (let i = 0; i < list.length; i++) {
      const next = withProfile(list[i], userId, profile);
      if (next !== list[i]) (changed ??= list.slice())[i] = next;
    }
    if (changed) (out ??= { ...lists })[key] = changed;
  }
  return out;
}
