// The layout of a server's channel column as one move: a category or channel taken out of its list and put
// in at a drop target, after which every category and channel is numbered afresh from 0 in its list.
import type { Locale } from '../i18n';
import { buildChannelTree, comparePlaced } from './channelTree';
import type { Category, Channel } from './records';

export interface LayoutItem {
  kind: 'category' | 'channel';
  id: string;
}

export type DropTarget = { scope: 'top-level'; index: number } | { scope: 'category'; categoryId: string; index: number };

export interface ChannelLayoutState {
  categories: Category[];
  channels: Channel[];
}

type TopEntry = { kind: 'category'; category: Category } | { kind: 'channel'; channel: Channel };

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * Moves one item to a drop target and renumbers the whole layout. Yields null when the item is unknown or
 * the target cannot take it (a category dropped into a category, an unknown category).
 */
export function moveInLayout(
  categories: readonly Category[],
  channels: readonly Channel[],
  item: LayoutItem,
  target: DropTarget,
  locale?: Locale,
): ChannelLayoutState | null {
  const order = (a: { id: string; position: number }, b: { id: string; position: number }) => comparePlaced(a, b, locale);
  const known = new Set(categories.map((category) => category.id));
  const top: TopEntry[] = [];
  const inside = new Map<string, Channel[]>(categories.map((category) => [category.id, []]));
  for (const category of categories) top.push({ kind: 'category', category: { ...category } });
  for (const channel of channels) {
    const copy = { ...channel };
    if (copy.categoryId && known.has(copy.categoryId)) inside.get(copy.categoryId)!.push(copy);
    else top.push({ kind: 'channel', channel: copy });
  }
  const placeOf = (entry: TopEntry) => (entry.kind === 'category' ? entry.category : entry.channel);
  top.sort((a, b) => order(placeOf(a), placeOf(b)));
  for (const list of inside.values()) list.sort(order);

  // Take the item out.
  let moved: TopEntry | null = null;
  let fromTopIndex = -1;
  let fromCategory: string | null = null;
  let fromCategoryIndex = -1;
  const topIndex = top.findIndex((entry) => entry.kind === item.kind && placeOf(entry).id === item.id);
  if (topIndex >= 0) {
    moved = top.splice(topIndex, 1)[0];
    fromTopIndex = topIndex;
  } else if (item.kind === 'channel') {
    for (const [categoryId, list] of inside) {
      const index = list.findIndex((channel) => channel.id === item.id);
      if (index < 0) continue;
      moved = { kind: 'channel', channel: list.splice(index, 1)[0] };
      fromCategory = categoryId;
      fromCategoryIndex = index;
      break;
    }
  }
  if (!moved) return null;

  // Put it in.
  if (target.scope === 'top-level') {
    // The target counts the list as it was before the item left it.
    let index = Number.isFinite(target.index) ? Math.trunc(target.index) : top.length + 1;
    if (fromTopIndex >= 0 && fromTopIndex < index) index -= 1;
    top.splice(clamp(index, 0, top.length), 0, moved);
  } else {
    if (moved.kind !== 'channel') return null;
    const list = inside.get(target.categoryId);
    if (!list) return null;
    let index = Number.isFinite(target.index) ? Math.trunc(target.index) : list.length + 1;
    if (fromCategory === target.categoryId && fromCategoryIndex < index) index -= 1;
    list.splice(clamp(index, 0, list.length), 0, moved.channel);
    moved.channel.categoryId = target.categoryId;
  }

  // Renumber everything.
  const nextCategories: Category[] = [];
  const nextChannels: Channel[] = [];
  top.forEach((entry, position) => {
    if (entry.kind === 'category') nextCategories.push({ ...entry.category, position });
    else nextChannels.push({ ...entry.channel, categoryId: null, position });
  });
  for (const [categoryId, list] of inside) {
    list.forEach((channel, position) => nextChannels.push({ ...channel, categoryId, position }));
  }
  return { categories: nextCategories, channels: nextChannels };
}

/** The layout as the reorder request sends it. */
export function layoutRequest(layout: ChannelLayoutState) {
  return {
    categories: layout.categories.map(({ id, position }) => ({ id, position })),
    channels: layout.channels.map(({ id, categoryId, position }) => ({ id, categoryId, position })),
  };
}

/** A newly created item's provisional position: after everything, until the move puts it in place. */
export const PROVISIONAL_POSITION = Number.MAX_SAFE_INTEGER;

/**
 * Where one keyboard step (Alt+Up or Alt+Down) takes an item: a channel moves one place at a time through
 * the column, going into a category at its edge and out of it past the first or last channel; a category
 * moves past one top-level entry. Null when the item is already at that end.
 */
export function keyboardTarget(
  categories: readonly Category[],
  channels: readonly Channel[],
  item: LayoutItem,
  direction: 'up' | 'down',
  locale?: Locale,
): DropTarget | null {
  const tree = buildChannelTree(categories, channels, locale);
  const up = direction === 'up';
  const topIndex = tree.findIndex((node) =>
    node.kind === 'category'
      ? item.kind === 'category' && node.category.id === item.id
      : item.kind === 'channel' && node.channel.id === item.id,
  );
  if (topIndex >= 0) {
    if (up ? topIndex === 0 : topIndex === tree.length - 1) return null;
    const neighbour = tree[up ? topIndex - 1 : topIndex + 1];
    if (item.kind === 'channel' && neighbour.kind === 'category') {
      return { scope: 'category', categoryId: neighbour.category.id, index: up ? neighbour.channels.length : 0 };
    }
    return { scope: 'top-level', index: up ? topIndex - 1 : topIndex + 2 };
  }
  if (item.kind !== 'channel') return null;
  for (let position = 0; position < tree.length; position += 1) {
    const node = tree[position];
    if (node.kind !== 'category') continue;
    const index = node.channels.findIndex((channel) => channel.id === item.id);
    if (index < 0) continue;
    if (up)
      return index === 0 ? { scope: 'top-level', index: position } : { scope: 'category', categoryId: node.category.id, index: index - 1 };
    return index === node.channels.length - 1
      ? { scope: 'top-level', index: position + 1 }
      : { scope: 'category', categoryId: node.category.id, index: index + 2 };
  }
  return null;
}
