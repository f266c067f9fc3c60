// A conversation's summary and newest messages, loaded together when it opens, and paging back.
import { conversationApi } from '../api/modules/conversations';
import { catchUpHistory, type CatchUpOutcome } from '../messages/historyCatchUp';
import { loadNewestPage, loadOlderPage, type HistoryTarget } from '../messages/historyLoading';
import { readConversationPage, type ConversationMessage } from '../messages/records';
import { useConversationStore } from './conversationStore';
import { readConversationSummary } from './records';

export const conversationHistories: HistoryTarget<ConversationMessage> = {
  state: () => useConversationStore.getState(),
  setMessages: (...args) => useConversationStore.getState().setMessages(...args),
  prependMessages: (...args) => useConversationStore.getState().prependMessages(...args),
  setLoading: (...args) => useConversationStore.getState().setLoading(...args),
};

/** Loads the summary and the newest page of 50 together; rejects when either fails (nothing is stored then). */
export async function loadConversationHistory(conversationId: string): Promise<void> {
  const summary = conversationApi.getConversation<unknown>(conversationId);
  // Both requests start at once; the page is stored only when the summary arrived too.
  summary.catch(() => undefined);
  await loadNewestPage(conversationHistories, conversationId, async () => {
    const [rawSummary, rawPage] = await Promise.all([summary, conversationApi.getMessages<unknown>(conversationId)]);
    const read = readConversationSummary(rawSummary);
    if (read) useConversationStore.getState().upsertConversationSummary(read);
    return readConversationPage(rawPage, conversationId);
  });
}

/** Pages back from the oldest loaded message; false when there was nothing to load or a load runs. */
export function loadOlderConversationMessages(conversationId: string): Promise<boolean> {
  return loadOlderPage(conversationHistories, conversationId, async (before) =>
    readConversationPage(await conversationApi.getMessages<unknown>(conversationId, before), conversationId),
  );
}

/** After the realtime connection was away: the conversation's loaded range read again. */
export function catchUpConversationHistory(conversationId: string): Promise<CatchUpOutcome> {
  return catchUpHistory(conversationHistories, conversationId, async (before) =>
    readConversationPage(await conversationApi.getMessages<unknown>(conversationId, before), conversationId),
  );
}
