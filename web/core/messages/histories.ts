// The loaded histories of channels and conversations: per key (a channel or conversation id) the messages
// oldest first and the paging position. Pure operations shared by the channel message and conversation
// stores: each returns the fields to replace, or null when nothing changes, and copies only the one list it
// changes.
import { skipped } from '../api/fields';
import { IdMap } from '../idMap';
import type { Message, Reaction } from './records';

export interface Histories<M extends Message> {
  messages: IdMap<M[]>;
  hasMore: IdMap<boolean>;
  oldestId: IdMap<string | null>;
  loading: IdMap<boolean>;
}

export type HistoryChange<M extends Message> = Partial<Histories<M>>;

/**
 * Whether a message handed to an action names its id and its place (`channelId` or `conversationId`); one
 * that does not is logged and left out, so a malformed event never breaks a store.
 */
export function isPlaced(message: unknown, placeKey: 'channelId' | 'conversationId'): boolean {
  const fields = message as Record<string, unknown> | null | undefined;
  if (fields && typeof fields.id === 'string' && fields.id && typeof fields[placeKey] === 'string' && fields[placeKey]) return true;
  skipped('messages', 'a message', `no id or ${placeKey}`);
  return false;
}

export const emptyHistories = <M extends Message>(): Histories<M> => ({
  messages: IdMap.empty(),
  hasMore: IdMap.empty(),
  oldestId: IdMap.empty(),
  loading: IdMap.empty(),
});

/**
 * Whether the history of `key` was loaded (a page or a jump window). Live messages of a channel nobody opened
 * yet are appended to a list of their own, which is no loaded history.
 */
export function isLoadedHistory(state: Pick<Histories<Message>, 'hasMore'>, key: string): boolean {
  return state.hasMore.has(key);
}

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
    messages: state.messages.set(key, list),
    hasMore: state.hasMore.set(key, hasMore),
    oldestId: state.oldestId.set(key, oldestId),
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
  const current = state.messages.get(key) ?? [];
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
  const current = state.messages.get(key);
  if (holdsMessage(current, message)) return null;
  // concat copies a long list several times faster than a spread.
  return { messages: state.messages.set(key, current ? current.concat([message]) : [message]) };
}

/** Replaces the message with the same id in the list of `key`; null when it is not loaded. */
export function withReplaced<M extends Message>(
  state: Histories<M>,
  key: string,
  messageId: string,
  replace: (message: M) => M,
): HistoryChange<M> | null {
  const current = state.messages.get(key);
  const index = indexOfMessage(current, messageId);
  if (!current || index < 0) return null;
  const list = current.slice();
  list[index] = replace(current[index]);
  return { messages: state.messages.set(key, list) };
}

export function withRemoved<M extends Message>(state: Histories<M>, key: string, messageId: string): HistoryChange<M> | null {
  const current = state.messages.get(key);
  const index = indexOfMessage(current, messageId);
  if (!current || index < 0) return null;
  const list = current.slice();
  list.splice(index, 1);
  return { messages: state.messages.set(key, list) };
}

/**
 * The newest `keep` messages of a history, the older ones let go: paging back fetches them again. Null when
 * the history holds no more, or while a load runs (its answer is placed against the list as it was).
 */
export function withNewest<M extends Message>(state: Histories<M>, key: string, keep: number): HistoryChange<M> | null {
  const current = state.messages.get(key);
  if (!current || current.length <= keep || state.loading.get(key)) return null;
  const list = current.slice(current.length - keep);
  // Live messages of a history never loaded stay that: the first view loads its page.
  if (!isLoadedHistory(state, key)) return { messages: state.messages.set(key, list) };
  return {
    messages: state.messages.set(key, list),
    hasMore: state.hasMore.set(key, true),
    oldestId: state.oldestId.set(key, list[0]?.id ?? null),
  };
}

/** A history let go whole: the next view of it loads it as the first time. Null while a load runs. */
export function withoutHistory<M extends Message>(state: Histories<M>, key: string): HistoryChange<M> | null {
  if (!state.messages.has(key) || state.loading.get(key)) return null;
  return { messages: state.messages.delete(key), hasMore: state.hasMore.delete(key), oldestId: state.oldestId.delete(key) };
}

export function withLoading<M extends Message>(state: Histories<M>, key: string, loading: boolean): HistoryChange<M> | null {
  if ((state.loading.get(key) ?? false) === loading) return null;
  return { loading: state.loading.set(key, loading) };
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
export function withProfileEverywhere<M extends Message>(lists: IdMap<M[]>, userId: string, profile: AuthorProfile): IdMap<M[]> | null {
  const out = lists.batch((draft) => {
    for (const [key, list] of lists) {
      const changed = withProfileInList(list, userId, profile);
      if (changed !== list) draft.set(key, changed);
    }
  });
  return out === lists ? null : out;
}

/** The list with the profile change applied; the same list when no message is by or replies to that user. */
export function withProfileInList<M extends Message>(list: M[], userId: string, profile: AuthorProfile): M[] {
  let changed: M[] | null = null;
  for (let i = 0; i < list.length; i++) {
    const next = withProfile(list[i], userId, profile);
    if (next !== list[i]) (changed ??= list.slice())[i] = next;
  }
  return changed ?? list;
}

/** One history as a view reads it: the messages (empty when none are loaded) and the paging position. */
export function historyOf<M extends Message>(state: Histories<M>, key: string) {
  return {
    messages: state.messages.get(key) ?? [],
    hasMore: state.hasMore.get(key) ?? false,
    oldestId: state.oldestId.get(key) ?? null,
    loading: state.loading.get(key) ?? false,
  };
}
