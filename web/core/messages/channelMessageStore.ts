// The channel message store: per text channel the loaded part of the history and its paging position, the
// composer's reply target, and the pending jump to a message. It is the one owner of channel message
// records: messages that views show outside a loaded history (search results, pins) are held here too, so
// an edit, a reaction or a deletion reaches every place that shows the message.
import { create } from 'zustand';
import {
  emptyHistories,
  indexOfMessage,
  withAppended,
  withLoading,
  withOlder,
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
  replyTargets: Record<string, ChannelMessage | null>;
  pendingJumpTarget: JumpTarget | null;
  highlightedMessageId: string | null;
  jumpLoading: boolean;
  /** Messages shown outside a loaded history (search results, pins), by id; see `holdMessages`. */
  detachedMessages: Record<string, ChannelMessage>;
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
  replyTargets: {},
  pendingJumpTarget: null,
  highlightedMessageId: null,
  jumpLoading: false,
  detachedMessages: {},
});

export function sameJumpTarget(a: JumpTarget | null, b: JumpTarget): boolean {
  return (
    !!a && (a.serverId ?? null) === (b.serverId ?? null) && a.channelId === b.channelId && a.messageId === b.messageId && a.source === b.source
  );
}

/** The store's record of a message: from the channel's history, else held for another view, else undefined. */
export function selectMessage(state: ChannelMessageState, channelId: string, messageId: string): ChannelMessage | undefined {
  const list = state.messages[channelId];
  const index = indexOfMessage(list, messageId);
  return index >= 0 ? list![index] : state.detachedMessages[messageId];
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
  /** Applies `replace` to a message wherever the store holds it (history, held messages, reply target). */
  const replaceEverywhere = (channelId: string, messageId: string, replace: (message: ChannelMessage) => ChannelMessage) =>
    set((state) => {
      const inHistory = withReplaced(state, channelId, messageId, replace);
      const held = state.detachedMessages[messageId];
      const target = state.replyTargets[channelId];
      const isTarget = target?.id === messageId;
      if (!inHistory && !held && !isTarget) return state;
      return {
        ...inHistory,
        ...(held ? { detachedMessages: { ...state.detachedMessages, [messageId]: replace(held) } } : {}),
        ...(isTarget ? { replyTargets: { ...state.replyTargets, [channelId]: replace(target) } } : {}),
      };
    });

  return {
    ...initialState(),

    setMessages: (channelId, messages, hasMore, oldestId) => set((state) => withPage(state, channelId, messages, hasMore, oldestId)),
    prependMessages: (channelId, messages, hasMore, oldestId) =>
      set((state) => withOlder(state, channelId, messages, hasMore, oldestId)),
    appendMessage: (message) => set((state) => withAppended(state, message.channelId, message) ?? state),
    updateMessage: (message) =>
      set((state) => {
        const channelId = message.channelId;
        const next = { ...state };
        const history = withReplaced(state, channelId, message.id, () => message);
        let changed = !!history;
        if (history) next.messages = history.messages!;
        // Replies quoting the message show its new text.
        const list = next.messages[channelId];
        if (list) {
          const replies = withReplyChange(
            list,
            message.id,
            (reply) => ({ ...reply, replyTo: { ...reply.replyTo!, content: message.content, isDeleted: message.isDeleted } }),
            indexOfMessage(list, message.id) + 1,
          );
          if (replies !== list) {
            next.messages = { ...next.messages, [channelId]: replies };
            changed = true;
          }
        }
        if (state.detachedMessages[message.id]) {
          next.detachedMessages = { ...state.detachedMessages, [message.id]: message };
          changed = true;
        }
        if (state.replyTargets[channelId]?.id === message.id) {
          next.replyTargets = { ...state.replyTargets, [channelId]: message };
          changed = true;
        }
        return changed ? next : state;
      }),
    setMessageReactions: (channelId, messageId, reactions) => replaceEverywhere(channelId, messageId, withReactions(reactions)),
    updateAuthorProfile: (userId, profile) =>
      set((state) => {
        const messages = withProfileEverywhere(state.messages, userId, profile);
        const detached = withProfileEverywhere({ held: Object.values(state.detachedMessages) }, userId, profile);
        let replyTargets: Record<string, ChannelMessage | null> | null = null;
        for (const [channelId, target] of Object.entries(state.replyTargets)) {
          if (target?.authorId === userId) (replyTargets ??= { ...state.replyTargets })[channelId] = withProfile(target, userId, profile);
        }
        if (!messages && !detached && !replyTargets) return state;
        return {
          ...(messages ? { messages } : {}),
          ...(detached ? { detachedMessages: Object.fromEntries(detached.held.map((m) => [m.id, m])) } : {}),
          ...(replyTargets ? { replyTargets } : {}),
        };
      }),
    deleteMessage: (channelId, messageId) => {
      noteDeletedMessage(channelId, messageId);
      set((state) => {
        // After the removal, the replies to the message are at or behind its old place.
        const place = indexOfMessage(state.messages[channelId], messageId);
        const removed = withRemoved(state, channelId, messageId);
        const list = (removed?.messages ?? state.messages)[channelId];
        // Replies to a deleted message keep their place and show it as deleted.
        const replies = list
          ? withReplyChange(list, messageId, (reply) => ({ ...reply, replyTo: { ...reply.replyTo!, content: '', isDeleted: true } }), place)
          : list;
        const held = messageId in state.detachedMessages;
        const isTarget = state.replyTargets[channelId]?.id === messageId;
        if (!removed && replies === list && !held && !isTarget) return state;
        const messages = replies === list ? removed?.messages : { ...(removed?.messages ?? state.messages), [channelId]: replies! };
        const detachedMessages = held ? { ...state.detachedMessages } : undefined;
        if (detachedMessages) delete detachedMessages[messageId];
        return {
          ...(messages ? { messages } : {}),
          ...(detachedMessages ? { detachedMessages } : {}),
          ...(isTarget ? { replyTargets: { ...state.replyTargets, [channelId]: null } } : {}),
        };
      });
    },
    setLoading: (channelId, loading) => set((state) => withLoading(state, channelId, loading) ?? state),
    setReplyTarget: (channelId, message) => set((state) => ({ replyTargets: { ...state.replyTargets, [channelId]: message } })),
    clearReplyTarget: (channelId) =>
      set((state) => (state.replyTargets[channelId] ? { replyTargets: { ...state.replyTargets, [channelId]: null } } : state)),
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
        let held: Record<string, ChannelMessage> | null = null;
        for (const message of messages) {
          if (indexOfMessage(state.messages[message.channelId], message.id) >= 0) continue;
          if (state.detachedMessages[message.id] === message) continue;
          (held ??= { ...state.detachedMessages })[message.id] = message;
        }
        return held ? { detachedMessages: held } : state;
      }),
    releaseMessages: (messageIds) =>
      set((state) => {
        const present = messageIds.filter((id) => id in state.detachedMessages);
        if (present.length === 0) return state;
        const detachedMessages = { ...state.detachedMessages };
        for (const id of present) delete detachedMessages[id];
        return { detachedMessages };
      }),
    reset: () => set(initialState()),
  };
});
