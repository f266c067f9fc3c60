// Searching a channel's messages and reading its pins: the answer forms the service may use, the excerpt of
// a result, and the preview cut shared with the pins panel.
import { isFields, textOr } from '../api/fields';
import { messageApi } from '../api/modules/messages';
import { readChannelMessage, type ChannelMessage } from './records';

/** Below this many characters of trimmed query nothing is searched. */
export const MIN_SEARCH_LENGTH = 3;

export const searchable = (query: string) => query.trim().length >= MIN_SEARCH_LENGTH;

export interface SearchResult {
  message: ChannelMessage;
  /** The excerpt the service chose, when it sent a non-blank one. */
  excerpt: string | null;
}

export interface SearchPage {
  results: SearchResult[];
  /** The cursor of the next (older) page, or null at the end. */
  cursor: string | null;
}

const cursorText = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

/**
 * Reads a search answer: a record with `messages` and `beforeMessageId`; a plain list; or a record with
 * `results`, `messages` or `items` and a cursor in `nextCursor`, `beforeMessageId` or `cursor`. Each item is
 * a record with `message` (and an optional `excerpt`) or a message itself; items without a message id are
 * left out.
 */
export function readSearchPage(answer: unknown, channelId: string): SearchPage {
  let items: unknown[] = [];
  let cursor: string | null = null;
  if (Array.isArray(answer)) items = answer;
  else if (isFields(answer)) {
    const list = [answer.results, answer.messages, answer.items].find(Array.isArray);
    items = list ?? [];
    cursor = cursorText(answer.nextCursor) ?? cursorText(answer.beforeMessageId) ?? cursorText(answer.cursor);
  }
  const results: SearchResult[] = [];
  for (const item of items) {
    const wrapper = isFields(item) && isFields(item.message) ? item : null;
    const message = readChannelMessage(wrapper ? wrapper.message : item, channelId);
    if (!message) continue;
    const excerpt = wrapper ? textOr(wrapper.excerpt) : '';
    results.push({ message, excerpt: excerpt.trim() ? excerpt : null });
  }
  return { results, cursor };
}

/** Appends the results of a later page whose messages are not listed yet. */
export function withMoreResults(shown: readonly SearchResult[], more: readonly SearchResult[]): SearchResult[] {
  const seen = new Set(shown.map((result) => result.message.id));
  const out = shown.slice();
  for (const result of more) {
    if (seen.has(result.message.id)) continue;
    seen.add(result.message.id);
    out.push(result);
  }
  return out;
}

export async function searchChannel(
  channelId: string,
  q: string,
  authorId: string | null,
  beforeMessageId: string | null,
): Promise<SearchPage> {
  const answer: unknown = await messageApi.search(channelId, { q: q.trim(), authorId, beforeMessageId });
  return readSearchPage(answer, channelId);
}

export async function loadPins(channelId: string): Promise<ChannelMessage[]> {
  const list = await messageApi.getPins<unknown>(channelId);
  const out: ChannelMessage[] = [];
  for (const raw of list) {
    const message = readChannelMessage(raw, channelId);
    if (message) out.push(message);
  }
  return out;
}

/**
 * A message's text for a list entry: trimmed, and when longer than `limit` characters cut to `limit - 3`
 * plus "..."; null when the message has no text.
 */
export function cutPreview(content: string, limit: number): string | null {
  const text = content.trim();
  if (!text) return null;
  const characters = Array.from(text);
  return characters.length > limit ? `${characters.slice(0, limit - 3).join('')}...` : text;
}
