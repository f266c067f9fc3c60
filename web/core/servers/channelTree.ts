// The channel list of a server as a tree: categories and channels outside any category share one top-level
// order; each category holds its channels in the same order.
import { compareText, type Locale } from '../i18n';
import type { Category, Channel } from './records';

export type ChannelTreeNode = { kind: 'channel'; channel: Channel } | { kind: 'category'; category: Category; channels: Channel[] };

/** Ascending position; equal positions by id with the locale's collator (case-insensitive, numeric). */
export function comparePlaced(a: { id: string; position: number }, b: { id: string; position: number }, locale?: Locale): number {
  return a.position - b.position || compareText(a.id, b.id, undefined, locale);
}

/**
 * The tree of a server's categories and channels. A channel whose category is unknown is listed at the top
 * level, so nothing the service sends goes missing.
 */
export function buildChannelTree(categories: readonly Category[], channels: readonly Channel[], locale?: Locale): ChannelTreeNode[] {
  const known = new Set(categories.map((category) => category.id));
  const byCategory = new Map<string, Channel[]>();
  const top: Array<Category | Channel> = [...categories];
  for (const channel of channels) {
    if (channel.categoryId && known.has(channel.categoryId)) {
      const list = byCategory.get(channel.categoryId) ?? [];
      list.push(channel);
      byCategory.set(channel.categoryId, list);
    } else {
      top.push(channel);
    }
  }
  const order = (a: { id: string; position: number }, b: { id: string; position: number }) => comparePlaced(a, b, locale);
  return top
    .sort(order)
    .map((entry) =>
      'type' in entry
        ? { kind: 'channel', channel: entry }
        : { kind: 'category', category: entry, channels: (byCategory.get(entry.id) ?? []).sort(order) },
    );
}

/** The channels in the order the tree shows them, top to bottom (categories flattened). */
export function channelsInTreeOrder(categories: readonly Category[], channels: readonly Channel[], locale?: Locale): Channel[] {
  return buildChannelTree(categories, channels, locale).flatMap((node) => (node.kind === 'channel' ? [node.channel] : node.channels));
}
