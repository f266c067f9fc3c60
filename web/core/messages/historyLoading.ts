// Loading a history page into a store while the history keeps changing: hub events may append, edit or
// delete messages while a request is under way, and a newer load may supersede an older one. Shared by
// channel and conversation histories.
import type { Histories } from './histories';
import { watchDeletions } from './loadWatch';
import type { MessagePage } from '../api/records';
import type { Message } from './records';

/** What the loaders need of a store that keeps histories. */
export interface HistoryTarget<M extends Message> {
  state: () => Histories<M>;
  setMessages: (key: string, messages: M[], hasMore: boolean, oldestId: string | null) => void;
  prependMessages: (key: string, messages: M[], hasMore: boolean, oldestId: string | null) => void;
  setLoading: (key: string, loading: boolean) => void;
}

// The newest load of each history; an answer of an older load (or of a page back that a reload overtook)
// is dropped. Not shown: a module-level record.
const generations = new Map<string, number>();

export function startGeneration(key: string): number {
  const next = (generations.get(key) ?? 0) + 1;
  generations.set(key, next);
  return next;
}

export const currentGeneration = (key: string) => generations.get(key) ?? 0;

export const isCurrentGeneration = (key: string, generation: number) => currentGeneration(key) === generation;

// Histories that missed events (kept out of view across a reconnect): read afresh when next opened. Not
// shown: a module-level record, cleared as each history is read again or let go.
const stale = new Set<string>();

export const markHistoryStale = (key: string) => void stale.add(key);
export const isHistoryStale = (key: string) => stale.has(key);
export const markHistoryFresh = (key: string) => void stale.delete(key);

/** Every loaded history of a store except the one on screen is marked stale. */
export function markOtherHistoriesStale<M extends Message>(target: HistoryTarget<M>, openKey: string | null): void {
  for (const [key] of target.state().messages) if (key !== openKey) stale.add(key);
}

export interface LoadWindow<M extends Message> {
  /** Messages of the history when the request started, by id. */
  before: Map<string, M>;
  /** Ends the window: the ids deleted while it was open. */
  close: () => Set<string>;
}

export function openWindow<M extends Message>(target: HistoryTarget<M>, key: string): LoadWindow<M> {
  const list = target.state().messages.get(key) ?? [];
  return { before: new Map(list.map((message) => [message.id, message])), close: watchDeletions(key) };
}

/** Whether two field values of a message record are the same: records and lists compared by content. */
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const aKeys = Object.keys(a);
  const bKeys = Object.keys(b);
  if (aKeys.length !== bKeys.length) return false;
  const bFields = b as Record<string, unknown>;
  return aKeys.every((key) => key in bFields && sameValue((a as Record<string, unknown>)[key], bFields[key]));
}

/**
 * A fetched record merged with what live events changed while it loaded: each field a live event changed
 * since the request started (stored record against the one before) keeps the stored value, the rest comes
 * from the fetched record. So a reaction that arrived during the load keeps its reactions and the fetched
 * record still brings an edit missed before. A message that arrived live during the load keeps its record, and
 * so does one the fetched record equals.
 */
export function mergeRecord<M extends Message>(fetched: M, before: M | undefined, stored: M | undefined): M {
  if (!stored) return fetched;
  // Nothing new: the stored record stays, so its row need not be drawn again.
  if (sameValue(stored, fetched)) return stored;
  if (stored === before) return fetched;
  if (!before) return stored;
  let merged: M | null = null;
  for (const key of Object.keys(stored) as (keyof M)[]) {
    if (sameValue(stored[key], before[key]) || sameValue(stored[key], fetched[key])) continue;
    (merged ??= { ...fetched })[key] = stored[key];
  }
  return merged ?? fetched;
}

/**
 * The messages of a fresh page as they should be stored: minus those deleted while it loaded; each merged
 * with what live events changed while it loaded (`mergeRecord`); with `keepArrivals`, messages that arrived
 * while it loaded follow the page.
 */
export function settlePage<M extends Message>(
  target: HistoryTarget<M>,
  key: string,
  window: LoadWindow<M>,
  page: readonly M[],
  keepArrivals: boolean,
): M[] {
  const deleted = window.close();
  const current = target.state().messages.get(key) ?? [];
  const stored = new Map<string, M>();
  for (const message of current) stored.set(message.id, message);
  const out: M[] = [];
  const inPage = new Set<string>();
  for (const message of page) {
    if (deleted.has(message.id)) continue;
    inPage.add(message.id);
    out.push(mergeRecord(message, window.before.get(message.id), stored.get(message.id)));
  }
  if (keepArrivals) {
    for (const message of current) {
      if (!window.before.has(message.id) && !inPage.has(message.id) && !deleted.has(message.id)) out.push(message);
    }
  }
  return out;
}

/**
 * Replaces a history with its newest page. Resolves false when a newer load overtook this one; rejects with
 * the service's failure, leaving the list as it was. `loading` is set meanwhile.
 */
export async function loadNewestPage<M extends Message>(
  target: HistoryTarget<M>,
  key: string,
  fetchPage: () => Promise<MessagePage<M>>,
): Promise<boolean> {
  const generation = startGeneration(key);
  const window = openWindow(target, key);
  target.setLoading(key, true);
  try {
    const page = await fetchPage();
    if (!isCurrentGeneration(key, generation)) return false;
    const messages = settlePage(target, key, window, page.messages, true);
    target.setMessages(key, messages, page.hasMore, page.oldestId ?? messages[0]?.id ?? null);
    markHistoryFresh(key);
    return true;
  } finally {
    window.close();
    if (isCurrentGeneration(key, generation)) target.setLoading(key, false);
  }
}

/**
 * Pages back from the oldest loaded message when nothing is loading, older messages exist and the oldest id
 * is known. Resolves false when it did not page (or a reload overtook it); rejects with the service's failure,
 * leaving the list as it was.
 */
export async function loadOlderPage<M extends Message>(
  target: HistoryTarget<M>,
  key: string,
  fetchPage: (before: string) => Promise<MessagePage<M>>,
): Promise<boolean> {
  const state = target.state();
  const oldestId = state.oldestId.get(key);
  if (state.loading.get(key) || !state.hasMore.get(key) || !oldestId) return false;
  const generation = currentGeneration(key);
  const deletions = watchDeletions(key);
  target.setLoading(key, true);
  try {
    const page = await fetchPage(oldestId);
    if (!isCurrentGeneration(key, generation)) return false;
    const deleted = deletions();
    const older = page.messages.filter((message) => !deleted.has(message.id));
    target.prependMessages(key, older, page.hasMore, page.oldestId ?? older[0]?.id ?? null);
    return true;
  } finally {
    deletions();
    if (isCurrentGeneration(key, generation)) target.setLoading(key, false);
  }
}
