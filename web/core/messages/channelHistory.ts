// A channel's history as the timeline asks for it: a pending jump loads the window around its message and
// highlights it; otherwise (or when the jump fails) the newest page. Paging back prepends older pages.
import { warnFailure } from '../diagnostics';
import { messageApi } from '../api/modules/messages';
import { useChannelMessageStore } from './channelMessageStore';
import { catchUpHistory, type CatchUpOutcome } from './historyCatchUp';
import {
  isCurrentGeneration,
  loadNewestPage,
  loadOlderPage,
  markHistoryFresh,
  openWindow,
  settlePage,
  startGeneration,
  type HistoryTarget,
} from './historyLoading';
import { readChannelContext, readChannelPage, type ChannelMessage } from './records';

export const channelHistories: HistoryTarget<ChannelMessage> = {
  state: () => useChannelMessageStore.getState(),
  setMessages: (...args) => useChannelMessageStore.getState().setMessages(...args),
  prependMessages: (...args) => useChannelMessageStore.getState().prependMessages(...args),
  setLoading: (...args) => useChannelMessageStore.getState().setLoading(...args),
};

const newestPage = async (channelId: string) => readChannelPage(await messageApi.getMessages<unknown>(channelId), channelId);

/**
 * Loads the window of 25 before and 25 after the jump target. False when the service refuses or the window
 * lacks the target; the pending jump is cleared either way.
 */
async function loadJumpWindow(channelId: string, messageId: string): Promise<boolean> {
  const store = useChannelMessageStore.getState();
  const generation = startGeneration(channelId);
  const window = openWindow(channelHistories, channelId);
  store.setLoading(channelId, true);
  try {
    const context = readChannelContext(await messageApi.getMessageContext<unknown>(channelId, messageId), channelId);
    if (!isCurrentGeneration(channelId, generation)) return true;
    const messages = context ? settlePage(channelHistories, channelId, window, context.messages, false) : [];
    if (!messages.some((message) => message.id === messageId)) {
      console.warn('[messages] jump target not in its context window', messageId);
      return false;
    }
    store.setMessages(channelId, messages, context!.hasOlder, messages[0].id);
    markHistoryFresh(channelId);
    store.setHighlightedMessageId(messageId);
    return true;
  } catch (error) {
    warnFailure('[messages] jump context failed', error);
    return false;
  } finally {
    window.close();
    useChannelMessageStore.getState().clearPendingJumpTarget();
    if (isCurrentGeneration(channelId, generation)) useChannelMessageStore.getState().setLoading(channelId, false);
  }
}

/**
 * One load of a channel's timeline: the jump window when a jump to this channel is pending, else the newest
 * page of 50. Rejects when the newest page fails (the list stays as it was); `loading` is cleared at the end, and
 * `jumpLoading` too when no jump was made (with a jump the timeline clears it once the message is on screen).
 */
async function fillChannelHistory(channelId: string): Promise<void> {
  const store = useChannelMessageStore.getState();
  const jump = store.pendingJumpTarget;
  let jumped = false;
  if (jump && jump.channelId === channelId) {
    store.setJumpLoading(true);
    jumped = await loadJumpWindow(channelId, jump.messageId);
    if (!jumped) useChannelMessageStore.getState().setHighlightedMessageId(null);
  }
  try {
    if (!jumped) await loadNewestPage(channelHistories, channelId, () => newestPage(channelId));
  } finally {
    if (!jumped) useChannelMessageStore.getState().setJumpLoading(false);
  }
}

// Newest-page loads under way, by channel: a second request for the same page shares the first.
const newestLoads = new Map<string, Promise<void>>();

/**
 * Fills a channel's timeline: the jump window when a jump to this channel is pending, else the newest page of
 * 50. A newest-page load asked for while one for the channel runs shares it (opening a server fetches its
 * first channel's messages before the timeline appears, which then asks again).
 */
export function loadChannelHistory(channelId: string): Promise<void> {
  const jump = useChannelMessageStore.getState().pendingJumpTarget;
  if (jump && jump.channelId === channelId) return fillChannelHistory(channelId);
  const running = newestLoads.get(channelId);
  if (running) return running;
  const load = fillChannelHistory(channelId).finally(() => {
    if (newestLoads.get(channelId) === load) newestLoads.delete(channelId);
  });
  newestLoads.set(channelId, load);
  return load;
}

/** Pages back from the oldest loaded message; false when there was nothing to load or a load runs. */
export function loadOlderChannelMessages(channelId: string): Promise<boolean> {
  return loadOlderPage(channelHistories, channelId, async (before) =>
    readChannelPage(await messageApi.getMessages<unknown>(channelId, before), channelId),
  );
}

/** After the realtime connection was away, or on opening a channel kept from before: its loaded range read again. */
export function catchUpChannelHistory(channelId: string): Promise<CatchUpOutcome> {
  return catchUpHistory(channelHistories, channelId, async (before) =>
    readChannelPage(await messageApi.getMessages<unknown>(channelId, before), channelId),
  );
}
