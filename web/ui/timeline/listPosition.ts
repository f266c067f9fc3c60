// Where a list of messages sits in the virtual list. The list keeps its scroll position when older messages
// are put in front (and when messages at the top go away) by moving the index of its first item by the
// number of rows added or removed; a list that shares no message with the one before is a new list, drawn afresh.

/** Index of the first item of a new list; high enough that any number of older pages fits in front. */
export const FIRST_INDEX = 1_000_000_000;

/** How far into the old list a surviving message is looked for before the new list counts as a new one. */
const SEARCH_LIMIT = 500;

export interface ListPosition {
  ids: readonly string[];
  firstItemIndex: number;
  /** Changes whenever the list is drawn afresh. */
  generation: number;
}

export const initialPosition = (ids: readonly string[]): ListPosition => ({ ids, firstItemIndex: FIRST_INDEX, generation: 0 });

/**
 * The position of `ids` after `previous`. `afresh` draws a changed list anew even when it shares messages with
 * the one before: a jump window is placed around its target from the start, never shifted into the old list.
 */
export function nextPosition(previous: ListPosition, ids: readonly string[], afresh = false): ListPosition {
  if (previous.ids === ids) return previous;
  const fresh = { ids, firstItemIndex: FIRST_INDEX, generation: previous.generation + 1 };
  if (afresh) return fresh;
  if (ids.length === 0 || previous.ids.length === 0) return previous.ids.length === ids.length ? { ...previous, ids } : fresh;
  if (previous.ids[0] === ids[0]) return { ...previous, ids };
  // Older messages let go from the front (a long history cut back, however many): the new first message is
  // further into the old list.
  const cut = previous.ids.indexOf(ids[0]);
  if (cut > 0) return { ids, firstItemIndex: previous.firstItemIndex + cut, generation: previous.generation };
  const indexInNew = new Map<string, number>();
  ids.forEach((id, index) => indexInNew.set(id, index));
  const limit = Math.min(previous.ids.length, SEARCH_LIMIT);
  for (let oldIndex = 0; oldIndex < limit; oldIndex++) {
    const newIndex = indexInNew.get(previous.ids[oldIndex]);
    if (newIndex === undefined) continue;
    return { ids, firstItemIndex: previous.firstItemIndex + oldIndex - newIndex, generation: previous.generation };
  }
  return fresh;
}
