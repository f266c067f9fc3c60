// Loading a history page into a store while the history keeps changing: hub events may append, edit or
// delete messages while a request is under way, and a newer load may supersede an older one. Shared by
// channel and conversation histories.
import type { Histories } from './histories';
import { watchDeletions } from './loadWatch';
import type { Message, MessagePage } from './records';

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

/**
 * The messages of a fresh page as they should be stored: minus those deleted while it loaded; a message
 * changed while it loaded keeps the store's newer record; with `keepArrivals`, messages that arrived while
 * it loaded follow the page.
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
  const changed = new Map<string, M>();
  for (const message of current) {
    if (window.before.get(message.id) !== message) changed.set(message.id, message);
  }
  const out: M[] = [];
  const inPage = new Set<string>();
  for (const message of page) {
    if (deleted.has(message.id)) continue;
    inPage.add(message.id);
    out.push(changed.get(message.id) ?? message);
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
