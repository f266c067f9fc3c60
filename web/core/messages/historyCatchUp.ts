// Catching a loaded history up after the realtime connection was away: the service does not replay what it
// pushed meanwhile, so the newest pages are fetched back to the newest message the client knew and merged
// in, without duplicates and in order. Pages go back only a few at a time: when they do not reach the known
// message, the history is replaced by what was fetched and older messages come back by paging as usual.
import { currentGeneration, isCurrentGeneration, openWindow, settlePage, type HistoryTarget } from './historyLoading';
import type { Message, MessagePage } from './records';

/** Pages of 50 fetched at most before the history is replaced instead of merged. */
export const CATCH_UP_PAGE_LIMIT = 4;

export type CatchUpOutcome = 'merged' | 'replaced' | 'skipped';

const timeOf = (message: Message) => Date.parse(message.createdAt);

/** Whether a page (oldest first) reaches back to the known message: it holds it, or starts no later. */
function reaches(page: readonly Message[], known: Message | null): boolean {
  if (!known || page.length === 0) return true;
  if (page.some((message) => message.id === known.id)) return true;
  return timeOf(page[0]) <= timeOf(known);
}

/**
 * The stored list with the fetched messages merged in by time. Fetched records replace stored ones (edits and
 * reactions missed meanwhile); a stored message that was there before the fetch, lies inside the fetched
 * span and is not in it was deleted meanwhile; messages that arrived live during the fetch stay.
 */
export function mergeFetched<M extends Message>(stored: readonly M[], fetched: readonly M[], storedBefore: ReadonlyMap<string, M>): M[] {
  if (fetched.length === 0) return stored.slice();
  const fetchedIds = new Set(fetched.map((message) => message.id));
  const spanStart = timeOf(fetched[0]);
  const spanEnd = timeOf(fetched[fetched.length - 1]);
  const kept = stored.filter((message) => {
    if (fetchedIds.has(message.id)) return false;
    const time = timeOf(message);
    return !(storedBefore.has(message.id) && time > spanStart && time < spanEnd);
  });
  // Both lists are oldest first: merge them. On equal times a message stored before the fetch goes first
  // and one that arrived during it goes after the fetched ones.
  const out: M[] = [];
  let i = 0;
  let j = 0;
  while (i < kept.length && j < fetched.length) {
    const fetchedTime = timeOf(fetched[j]);
    const keptTime = timeOf(kept[i]);
    const fetchedFirst = fetchedTime < keptTime || (fetchedTime === keptTime && !storedBefore.has(kept[i].id));
    out.push(fetchedFirst ? fetched[j++] : kept[i++]);
  }
  while (i < kept.length) out.push(kept[i++]);
  while (j < fetched.length) out.push(fetched[j++]);
  return out;
}

/**
 * Brings one loaded history up to date (`fetchPage` without `before` gives the newest page). A history that
 * was never loaded is left to its view; one that a reload overtook meanwhile is left as the reload made it.
 */
export async function catchUpHistory<M extends Message>(
  target: HistoryTarget<M>,
  key: string,
  fetchPage: (before?: string) => Promise<MessagePage<M>>,
): Promise<CatchUpOutcome> {
  const loaded = target.state().messages.get(key);
  if (!loaded) return 'skipped';
  const known = loaded[loaded.length - 1] ?? null;
  const generation = currentGeneration(key);
  const window = openWindow(target, key);
  try {
    let page = await fetchPage();
    const pages: M[][] = [page.messages];
    let reached = reaches(page.messages, known);
    while (!reached && page.hasMore && page.oldestId && pages.length < CATCH_UP_PAGE_LIMIT) {
      page = await fetchPage(page.oldestId);
      pages.unshift(page.messages);
      reached = reaches(page.messages, known);
    }
    if (!isCurrentGeneration(key, generation)) return 'skipped';
    const seen = new Set<string>();
    const fetched = pages.flat().filter((message) => !seen.has(message.id) && seen.add(message.id));
    const oldestId = page.oldestId ?? fetched[0]?.id ?? null;

    if (!reached) {
      // Too much was missed to merge: the fetched pages (and live arrivals) become the history.
      target.setMessages(key, settlePage(target, key, window, fetched, true), page.hasMore, oldestId);
      return 'replaced';
    }
    const settled = settlePage(target, key, window, fetched, false);
    const state = target.state();
    const stored = state.messages.get(key) ?? [];
    const merged = mergeFetched(stored, settled, window.before);
    if (stored.length === 0) target.setMessages(key, merged, page.hasMore, oldestId);
    else target.setMessages(key, merged, state.hasMore.get(key) ?? false, state.oldestId.get(key) ?? merged[0]?.id ?? null);
    return 'merged';
  } finally {
    window.close();
  }
}
