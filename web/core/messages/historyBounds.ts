// How much of the message histories stays in memory. A channel or conversation the person leaves keeps its
// newest two pages, enough to show it again at once and catch up from there; one not shown for a while is
// let go whole and loaded afresh when it is opened again. Without this, every channel visited in a long
// session would keep everything that arrived or was paged back while it was open. The history on screen (a
// channel or a conversation) is cut back to its newest messages once it grows past a bound while the reader
// follows its end, so a busy channel left open for hours holds a few pages, not everything it received.
import { injectedOpenHistoryBound } from '../config';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from './channelMessageStore';
import { isLoadedHistory, type Histories } from './histories';
import type { Message } from './records';

/** Messages kept of a channel or conversation out of view (two pages of 50). */
export const KEPT_OUT_OF_VIEW = 100;
/** A history not shown for this long is let go whole. */
export const RELEASE_AFTER_MS = 10 * 60_000;

/** What leaving a history needs of the store that keeps it. */
interface LeftHistories {
  keepNewest: (key: string, count: number) => void;
  releaseHistory: (key: string) => void;
  has: (key: string) => boolean;
}

/**
 * The visits of one kind of history (channels or conversations): when each one out of view was left. Not
 * shown: a module-level record per kind, emptied by `forgetHistoryVisits`.
 */
function visitsOf(target: LeftHistories) {
  const leftAt = new Map<string, number>();
  return {
    shown: (key: string) => void leftAt.delete(key),
    left: (key: string, now: number) => {
      leftAt.set(key, now);
      for (const [id, at] of leftAt) {
        if (now - at >= RELEASE_AFTER_MS) {
          target.releaseHistory(id);
          // A history busy loading is let go at a later leave.
          if (!target.has(id)) leftAt.delete(id);
        } else {
          target.keepNewest(id, KEPT_OUT_OF_VIEW);
        }
      }
    },
    forget: () => leftAt.clear(),
  };
}

const channelVisits = visitsOf({
  keepNewest: (key, count) => useChannelMessageStore.getState().keepNewest(key, count),
  releaseHistory: (key) => useChannelMessageStore.getState().releaseHistory(key),
  has: (key) => useChannelMessageStore.getState().messages.has(key),
});

const conversationVisits = visitsOf({
  keepNewest: (key, count) => useConversationStore.getState().keepNewest(key, count),
  releaseHistory: (key) => useConversationStore.getState().releaseHistory(key),
  has: (key) => useConversationStore.getState().messages.has(key),
});

/** A channel's view opens: its history is in use again. */
export const channelShown = (channelId: string) => channelVisits.shown(channelId);

/**
 * A channel's view closes: its history is cut to the newest messages, channels left long ago are let go, and
 * those left since are cut again (messages that arrived for them meanwhile).
 */
export const channelLeft = (channelId: string, now = Date.now()) => channelVisits.left(channelId, now);

/** The same for a conversation on screen (opening one loads its newest page again). */
export const conversationShown = (conversationId: string) => conversationVisits.shown(conversationId);

export const conversationLeft = (conversationId: string, now = Date.now()) => conversationVisits.left(conversationId, now);

/** Sign-out: the visits of the account that leaves are forgotten. */
export function forgetHistoryVisits(): void {
  channelVisits.forget();
  conversationVisits.forget();
}

/**
 * The bound of the history on screen: once it holds more than `limit` messages while the reader follows the
 * end, it is cut back to the newest `keep`. The gap between the two means a cut every hundred messages, not
 * one for every message that arrives.
 */
export interface OpenHistoryBound {
  limit: number;
  keep: number;
}

export const OPEN_HISTORY_BOUND: OpenHistoryBound = { limit: 300, keep: 200 };

/** The bound in force: the standard one, or a smaller one a test set through the injected configuration. */
export const openHistoryBound = (): OpenHistoryBound => injectedOpenHistoryBound() ?? OPEN_HISTORY_BOUND;

/** What the bound needs of a store that keeps histories. */
interface BoundedHistories {
  state: () => Histories<Message>;
  keepNewest: (key: string, count: number) => void;
  /** Whether the view is busy with something a cut would disturb (a jump and its highlight). */
  busy: () => boolean;
}

/**
 * Cuts the history on screen back to its newest messages when the reader is at its end and it grew past the
 * bound. Left alone while the reader reads older messages, while a page or a jump window loads and while the
 * view is busy. Paging back afterwards starts from the oldest message kept. True when it cut.
 */
function boundOpenHistory(target: BoundedHistories, key: string, atEnd: boolean, bound: OpenHistoryBound): boolean {
  if (!atEnd) return false;
  const state = target.state();
  const length = state.messages.get(key)?.length ?? 0;
  if (length <= bound.limit || state.loading.get(key) || !isLoadedHistory(state, key) || target.busy()) return false;
  target.keepNewest(key, bound.keep);
  return true;
}

const channels: BoundedHistories = {
  state: () => useChannelMessageStore.getState(),
  keepNewest: (key, count) => useChannelMessageStore.getState().keepNewest(key, count),
  busy: () => {
    const state = useChannelMessageStore.getState();
    return state.jumpLoading || state.pendingJumpTarget !== null || state.highlightedMessageId !== null;
  },
};

const conversations: BoundedHistories = {
  state: () => useConversationStore.getState(),
  keepNewest: (key, count) => useConversationStore.getState().keepNewest(key, count),
  busy: () => false,
};

/**
 * The channel on screen has drawn its rows (`atEnd`: whether the reader is at the newest end); see
 * `boundOpenHistory`. Called when the view is quiet, not while it renders.
 */
export const boundOpenChannel = (channelId: string, atEnd: boolean, bound = openHistoryBound()) =>
  boundOpenHistory(channels, channelId, atEnd, bound);

/** The same for the conversation on screen. */
export const boundOpenConversation = (conversationId: string, atEnd: boolean, bound = openHistoryBound()) =>
  boundOpenHistory(conversations, conversationId, atEnd, bound);
