// The channel message store: per text channel the loaded part of the history and its paging position, the
// composer's reply target, and the pending jump to a message. It is the one owner of channel message
// records: messages that views show outside a loaded history (search results, pins) are held here too, so
// an edit, a reaction or a deletion reaches every place that shows the message.
import { create } from 'zustand';
import { IdMap } from '../idMap';
import {
  emptyHistories,
  indexOfMessage,
  isPlaced,
  withAppended,
  withLoading,
  withNewest,
  withOlder,
  withoutHistory,
  withPage,
  withProfile,
  withProfileEverywhere,
  withReactions,
  withRemoved,
  withReplaced,
  type AuthorProfile,
  type Histories,
} from './histories';
import { noteDeletedMessage } from './loadWatch';
import type { ChannelMessage, Reaction } from './records';

export interface JumpTarget {
  serverId?: string | null;
  channelId: string;
  messageId: string;
  source: 'notification' | 'reply';
}

export interface ChannelMessageState extends Histories<ChannelMessage> {
  replyTargets: IdMap<ChannelMessage | null>;
  pendingJumpTarget: JumpTarget | null;
  highlightedMessageId: string | null;
  jumpLoading: boolean;
  /** Messages shown outside a loaded history (search results, pins), by id; see `holdMessages`. */
  detachedMessages: IdMap<ChannelMessage>;
}

export interface ChannelMessageActions {
  setMessages: (channelId: string, messages: ChannelMessage[], hasMore: boolean, oldestId: string | null) => void;
  prependMessages: (channelId: string, messages: ChannelMessage[], hasMore: boolean, oldestId: string | null) => void;
  appendMessage: (message: ChannelMessage) => void;
  updateMessage: (message: ChannelMessage) => void;
  setMessageReactions: (channelId: string, messageId: string, reactions: Reaction[]) => void;
  updateAuthorProfile: (userId: string, profile: AuthorProfile) => void;
  deleteMessage: (channelId: string, messageId: string) => void;
  setLoading: (channelId: string, loading: boolean) => void;
  /** Keeps the newest `count` messages of a channel's history (see `withNewest`). */
  keepNewest: (channelId: string, count: number) => void;
  /** Lets a channel's history go (see `withoutHistory`); held messages and the reply target stay. */
  releaseHistory: (channelId: string) => void;
  setReplyTarget: (channelId: string, message: ChannelMessage) => void;
  clearReplyTarget: (channelId: string) => void;
  queueJumpTarget: (target: JumpTarget) => void;
  clearPendingJumpTarget: () => void;
  setHighlightedMessageId: (messageId: string | null) => void;
  setJumpLoading: (loading: boolean) => void;
  /** Keeps messages that a view shows outside the loaded histories current; those already loaded are skipped. */
  holdMessages: (messages: ChannelMessage[]) => void;
  /** Lets go of held messages the view no longer shows. */
  releaseMessages: (messageIds: string[]) => void;
  reset: () => void;
}

export type ChannelMessageStore = ChannelMessageState & ChannelMessageActions;

const initialState = (): ChannelMessageState => ({
  ...emptyHistories<ChannelMessage>(),
  replyTargets: IdMap.empty(),
  pendingJumpTarget: null,
  highlightedMessageId: null,
  jumpLoading: false,
  detachedMessages: IdMap.empty(),
});

export function sameJumpTarget(a: JumpTarget | null, b: JumpTarget): boolean {
  return (
    !!a &&
    (a.serverId ?? null) === (b.serverId ?? null) &&
    a.channelId === b.channelId &&
    a.messageId === b.messageId &&
    a.source === b.source
  );
}

/** The store's record of a message: from the channel's history, else held for another view, else undefined. */
export function selectMessage(state: ChannelMessageState, channelId: string, messageId: string): ChannelMessage | undefined {
  const list = state.messages.get(channelId);
  const index = indexOfMessage(list, messageId);
  return index >= 0 ? list![index] : state.detachedMessages.get(messageId);
}

/**
 * Replies in one list that quote `messageId` take `change`; the same list when none does. A reply is newer than
 * what it quotes: the search starts at `from`, the position after the quoted message when it is loaded.
 */
function withReplyChange(list: ChannelMessage[], messageId: string, change: (m: ChannelMessage) => ChannelMessage, from = 0) {
  let out: ChannelMessage[] | null = null;
  for (let i = Math.max(0, from); i < list.length; i++) {
    if (list[i].replyTo?.id === messageId) (out ??= list.slice())[i] = change(list[i]);
  }
  return out ?? list;
}

export const useChannelMessageStore = create<ChannelMessageStore>()((set) => {
  /**
   * Puts a new record of one message wherever the store holds it: the channel's history, the held messages
   * and the reply target. `quote` also refreshes the replies that quote it. Nothing changes when the store
   * holds the message nowhere.
   */
  const replaceEverywhere = (
    channelId: string,
    messageId: string,
    replace: (message: ChannelMessage) => ChannelMessage,
    quote?: (reply: ChannelMessage) => ChannelMessage,
  ) =>
    set((state) => {
      const history = withReplaced(state, channelId, messageId, replace);
      let messages = history?.messages ?? state.messages;
      if (quote) {
        const list = messages.get(channelId);
        const quoted = list ? withReplyChange(list, messageId, quote, indexOfMessage(list, messageId) + 1) : list;
        if (quoted !== list) messages = messages.set(channelId, quoted!);
      }
      const held = state.detachedMessages.get(messageId);
      const detachedMessages = held ? state.detachedMessages.set(messageId, replace(held)) : state.detachedMessages;
      const target = state.replyTargets.get(channelId);
      const replyTargets = target?.id === messageId ? state.replyTargets.set(channelId, replace(target)) : state.replyTargets;
      if (messages === state.messages && detachedMessages === state.detachedMessages && replyTargets === state.replyTargets) return state;
      return { messages, detachedMessages, replyTargets };
    });

  return {
    ...initialState(),

    setMessages: (channelId, messages, hasMore, oldestId) => set((state) => withPage(state, channelId, messages, hasMore, oldestId)),
    prependMessages: (channelId, messages, hasMore, oldestId) => set((state) => withOlder(state, channelId, messages, hasMore, oldestId)),
    appendMessage: (message) => {
      if (isPlaced(message, 'channelId')) set((state) => withAppended(state, message.channelId, message) ?? state);
    },
    updateMessage: (message) =>
      isPlaced(message, 'channelId') &&
      replaceEverywhere(
        message.channelId,
        message.id,
        () => message,
        // Replies quoting the message show its new text.
        (reply) => ({ ...reply, replyTo: { ...reply.replyTo!, content: message.content, isDeleted: message.isDeleted } }),
      ),
    setMessageReactions: (channelId, messageId, reactions) => replaceEverywhere(channelId, messageId, withReactions(reactions)),
    updateAuthorProfile: (userId, profile) =>
      set((state) => {
        const messages = withProfileEverywhere(state.messages, userId, profile);
        const detachedMessages = state.detachedMessages.batch((draft) => {
          for (const [id, held] of state.detachedMessages) draft.set(id, withProfile(held, userId, profile));
        });
        const replyTargets = state.replyTargets.batch((draft) => {
          for (const [channelId, target] of state.replyTargets) {
            if (target?.authorId === userId) draft.set(channelId, withProfile(target, userId, profile));
          }
        });
        if (!messages && detachedMessages === state.detachedMessages && replyTargets === state.replyTargets) return state;
        return { messages: messages ?? state.messages, detachedMessages, replyTargets };
      }),
    deleteMessage: (channelId, messageId) => {
      noteDeletedMessage(channelId, messageId);
      set((state) => {
        // After the removal, the replies to the message are at or behind its old place.
        const place = indexOfMessage(state.messages.get(channelId), messageId);
        let messages = withRemoved(state, channelId, messageId)?.messages ?? state.messages;
        // Replies to a deleted message keep their place and show it as deleted.
        const list = messages.get(channelId);
        const quoted = list
          ? withReplyChange(list, messageId, (reply) => ({ ...reply, replyTo: { ...reply.replyTo!, content: '', isDeleted: true } }), place)
          : list;
        if (quoted !== list) messages = messages.set(channelId, quoted!);
        const detachedMessages = state.detachedMessages.delete(messageId);
        const replyTargets =
          state.replyTargets.get(channelId)?.id === messageId ? state.replyTargets.set(channelId, null) : state.replyTargets;
        if (messages === state.messages && detachedMessages === state.detachedMessages && replyTargets === state.replyTargets) return state;
        return { messages, detachedMessages, replyTargets };
      });
    },
    setLoading: (channelId, loading) => set((state) => withLoading(state, channelId, loading) ?? state),
    keepNewest: (channelId, count) => set((state) => withNewest(state, channelId, count) ?? state),
    releaseHistory: (channelId) => set((state) => withoutHistory(state, channelId) ?? state),
    setReplyTarget: (channelId, message) => set((state) => ({ replyTargets: state.replyTargets.set(channelId, message) })),
    clearReplyTarget: (channelId) =>
      set((state) => (state.replyTargets.get(channelId) ? { replyTargets: state.replyTargets.set(channelId, null) } : state)),
    queueJumpTarget: (target) =>
      set((state) =>
        state.jumpLoading && sameJumpTarget(state.pendingJumpTarget, target) ? state : { pendingJumpTarget: target, jumpLoading: true },
      ),
    clearPendingJumpTarget: () => set((state) => (state.pendingJumpTarget === null ? state : { pendingJumpTarget: null })),
    setHighlightedMessageId: (messageId) =>
      set((state) => (state.highlightedMessageId === messageId ? state : { highlightedMessageId: messageId })),
    setJumpLoading: (loading) => set((state) => (state.jumpLoading === loading ? state : { jumpLoading: loading })),
    holdMessages: (messages) =>
      set((state) => {
        const detachedMessages = state.detachedMessages.batch((draft) => {
          for (const message of messages) {
            if (indexOfMessage(state.messages.get(message.channelId), message.id) < 0) draft.set(message.id, message);
          }
        });
        return detachedMessages === state.detachedMessages ? state : { detachedMessages };
      }),
    releaseMessages: (messageIds) =>
      set((state) => {
        const detachedMessages = state.detachedMessages.batch((draft) => {
          for (const id of messageIds) draft.delete(id);
        });
        return detachedMessages === state.detachedMessages ? state : { detachedMessages };
      }),
    reset: () => set(initialState()),
  };
});
