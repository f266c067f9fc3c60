// Catching a loaded history up after the realtime connection was away: the service does not replay what it
// pushed meanwhile (new messages, edits, reactions, deletions, also of old messages), so the loaded range is
// read again page by page, newest first, and becomes the history: every loaded message then matches the
// service. The read is bounded like the history on screen; when so much arrived meanwhile that the bound is
// reached before the loaded range is covered, the pages read replace the history and older messages come
// back by paging as usual. Histories not on screen are only marked stale here and read afresh when opened.
import { openHistoryBound } from './historyBounds';
import { isCurrentGeneration, markHistoryFresh, openWindow, settlePage, startGeneration, type HistoryTarget } from './historyLoading';
import type { MessagePage } from '../api/records';
import type { Histories } from './histories';
import type { Message } from './records';

/** Messages in one page of the service. */
export const PAGE_SIZE = 50;

export type CatchUpOutcome = 'merged' | 'replaced' | 'skipped';

const timeOf = (message: Message) => Date.parse(message.createdAt);

/** Messages read at most: the bounded history on screen and a page of what arrived meanwhile. */
export const catchUpReadLimit = () => openHistoryBound().limit + PAGE_SIZE;

/** Whether a page (oldest first) reaches back to the oldest loaded message: it holds it, or starts no later. */
function reaches(page: MessagePage<Message>, oldest: Message | null): boolean {
  if (!oldest || !page.hasMore) return true;
  if (page.messages.length === 0) return false;
  if (page.messages.some((message) => message.id === oldest.id)) return true;
  return timeOf(page.messages[0]) <= timeOf(oldest);
}

/**
 * What a re-read range (oldest first) keeps when it covered the loaded range: the messages from the oldest
 * loaded one's time on, so the paging position stays where it was (older ones are left to paging back).
 */
export function withinLoaded<M extends Message>(fetched: readonly M[], oldest: Message | null): { kept: M[]; cut: number } {
  if (!oldest) return { kept: fetched.slice(), cut: 0 };
  const from = timeOf(oldest);
  let cut = 0;
  while (cut < fetched.length && fetched[cut].id !== oldest.id && timeOf(fetched[cut]) < from) cut++;
  return { kept: fetched.slice(cut), cut };
}

/** Whether a history already holds exactly these records (the same objects) with the same paging state. */
function unchanged<M extends Message>(
  state: Histories<M>,
  key: string,
  messages: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
): boolean {
  const current = state.messages.get(key);
  return (
    !!current &&
    current.length === messages.length &&
    current.every((message, index) => message === messages[index]) &&
    !!state.hasMore.get(key) === hasMore &&
    (state.oldestId.get(key) ?? null) === oldestId
  );
}

/**
 * Brings one loaded history up to date (`fetchPage` without `before` gives the newest page). A history that
 * was never loaded is left to its view. The catch-up is the newest load of its history: answers of an older
 * load or catch-up still under way are dropped, and a later load or catch-up drops this one's ('skipped').
 * Rejects with the service's failure, leaving the history as it was.
 */
export async function catchUpHistory<M extends Message>(
  target: HistoryTarget<M>,
  key: string,
  fetchPage: (before?: string) => Promise<MessagePage<M>>,
): Promise<CatchUpOutcome> {
  const loaded = target.state().messages.get(key);
  if (!loaded) return 'skipped';
  const oldest = loaded[0] ?? null;
  const generation = startGeneration(key);
  const window = openWindow(target, key);
  target.setLoading(key, true);
  try {
    const limit = catchUpReadLimit();
    let page = await fetchPage();
    const pages: M[][] = [page.messages];
    let count = page.messages.length;
    let covered = reaches(page, oldest);
    while (!covered && page.oldestId && count < limit) {
      page = await fetchPage(page.oldestId);
      if (!isCurrentGeneration(key, generation)) return 'skipped';
      pages.unshift(page.messages);
      count += page.messages.length;
      covered = reaches(page, oldest);
    }
    if (!isCurrentGeneration(key, generation)) return 'skipped';
    const seen = new Set<string>();
    const fetched = pages.flat().filter((message) => !seen.has(message.id) && seen.add(message.id));

    if (!covered) {
      // Too much arrived meanwhile: the pages read (and live arrivals) become the history.
      const settled = settlePage(target, key, window, fetched, true);
      target.setMessages(key, settled, true, page.oldestId ?? settled[0]?.id ?? null);
      markHistoryFresh(key);
      return 'replaced';
    }
    const { kept, cut } = withinLoaded(fetched, oldest);
    const settled = settlePage(target, key, window, kept, true);
    const hasMore = cut > 0 || page.hasMore;
    const oldestId = cut > 0 ? (settled[0]?.id ?? null) : (page.oldestId ?? settled[0]?.id ?? null);
    // Read again and found as it was (a channel opened just after its messages came): nothing changes.
    if (!unchanged(target.state(), key, settled, hasMore, oldestId)) target.setMessages(key, settled, hasMore, oldestId);
    markHistoryFresh(key);
    return 'merged';
  } finally {
    window.close();
    if (isCurrentGeneration(key, generation)) target.setLoading(key, false);
  }
}
