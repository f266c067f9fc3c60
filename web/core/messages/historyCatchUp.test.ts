import { describe, expect, it } from 'vitest';
import { mergeFetched } from './historyCatchUp';
import { channelMessageRecord } from '../testing/messageRecords';
import type { Message } from './records';

const at = (id: string, second: number, content = id): Message =>
  channelMessageRecord(id, { content, createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, second)).toISOString() });
const before = (list: Message[]) => new Map(list.map((m) => [m.id, m]));
const show = (list: Message[]) => list.map((m) => (m.content === m.id ? m.id : `${m.id}:${m.content}`));

describe('merging what was missed into a history', () => {
  const stored = [at('a', 1), at('b', 2), at('c', 3), at('d', 4)];

  it.each([
    ['new messages after the known one, overlapping pages', [at('c', 3), at('d', 4), at('e', 5), at('f', 6)], ['a', 'b', 'c', 'd', 'e', 'f']],
    ['edits missed meanwhile replace the stored records', [at('c', 3, 'edited'), at('d', 4), at('e', 5)], ['a', 'b', 'c:edited', 'd', 'e']],
    ['a message deleted meanwhile inside the fetched span goes', [at('b', 2), at('d', 4), at('e', 5)], ['a', 'b', 'd', 'e']],
    ['the known message itself deleted: the span still starts before it', [at('c', 3), at('e', 5)], ['a', 'b', 'c', 'e']],
    ['nothing new', [at('c', 3), at('d', 4)], ['a', 'b', 'c', 'd']],
    ['nothing fetched', [], ['a', 'b', 'c', 'd']],
  ])('%s', (_case, fetched, expected) => {
    expect(show(mergeFetched(stored, fetched, before(stored)))).toEqual(expected);
  });

  it('keeps messages that arrived live during the fetch, in time order, once', () => {
    const now = [...stored, at('live', 6)];
    const merged = mergeFetched(now, [at('d', 4), at('e', 5), at('live', 6)], before(stored));
    expect(show(merged)).toEqual(['a', 'b', 'c', 'd', 'e', 'live']);
    const tie = mergeFetched([...stored, at('live', 5)], [at('d', 4), at('e', 5)], before(stored));
    expect(show(tie)).toEqual(['a', 'b', 'c', 'd', 'e', 'live']);
  });

  it('fills an empty history with the fetched messages', () => {
    expect(show(mergeFetched([], [at('x', 1), at('y', 2)], new Map()))).toEqual(['x', 'y']);
  });
});
