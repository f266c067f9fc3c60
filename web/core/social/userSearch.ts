// The user search of the contact panel: from two characters on (after trimming), 240 ms after the last
// change; a newer change cancels the wait and discards a late answer. The query and the results live in the
// social store, so they are still there when the user comes back to the friends workspace.
import { friendsApi } from '../api/modules/friends';
import { readUserSearchResults } from './records';
import { useSocialStore } from './socialStore';
import { warnFailure } from '../diagnostics';

export const SEARCH_MIN_CHARS = 2;
export const SEARCH_DELAY_MS = 240;

let timer: ReturnType<typeof setTimeout> | null = null;
/** Counts the searches asked for; an answer for an older one is dropped. */
let generation = 0;

const store = () => useSocialStore.getState();

/** Whether a query is long enough to be sent. */
export function searchable(query: string): boolean {
  return Array.from(query.trim()).length >= SEARCH_MIN_CHARS;
}

function stopWaiting(): number {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  return ++generation;
}

async function run(query: string, mine: number): Promise<void> {
  store().setSearchLoading(true);
  let results: ReturnType<typeof readUserSearchResults> = [];
  try {
    results = readUserSearchResults(await friendsApi.search<unknown>(query.trim()));
  } catch (error) {
    warnFailure('[social] user search failed', error);
  }
  if (mine !== generation) return;
  store().setSearchResults(results);
  store().setSearchLoading(false);
}

/** The search text changed. */
export function changeSearchQuery(query: string): void {
  store().setSearchQuery(query);
  const mine = stopWaiting();
  if (!searchable(query)) {
    store().setSearchResults([]);
    store().setSearchLoading(false);
    return;
  }
  timer = setTimeout(() => {
    timer = null;
    void run(query, mine);
  }, SEARCH_DELAY_MS);
}

/** Runs the current search again at once (after a friendship changed); nothing below two characters. */
export function searchAgain(): Promise<void> {
  const query = store().searchQuery;
  if (!searchable(query)) return Promise.resolve();
  return run(query, stopWaiting());
}

/** The panel goes away, or sign-out: a waiting or running search is dropped. */
export function cancelSearch(): void {
  stopWaiting();
  if (store().searchLoading) store().setSearchLoading(false);
}
