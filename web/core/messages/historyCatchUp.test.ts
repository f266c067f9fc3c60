import { describe, expect, it } from 'vitest';
import { catchUpHistory, withinLoaded } from './historyCatchUp';
import { emptyHistories, type Histories } from './histories';
import { mergeRecord, type HistoryTarget } from './historyLoading';
import { channelMessageRecord } from '../testing/messageRecords';
import type { Message, Reaction } from './records';

const at = (id: string, second: number, content = id): Message =>
  channelMessageRecord(id, { content, createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, second)).toISOString() });
const ids = (list: Message[]) => list.map((m) => m.id);

describe('the part of a re-read range that stands for the loaded messages', () => {
  const read = [at('x', 1), at('y', 2), at('a', 3), at('b', 4), at('c', 5)];
  it.each([
    ['the oldest loaded message is in it: older ones are left to paging', at('a', 3), ['a', 'b', 'c'], 2],
    ['the oldest loaded message was deleted: its time still marks the start', at('gone', 3), ['a', 'b', 'c'], 2],
    ['a message at the same time as the oldest loaded one is kept', at('other', 2), ['y', 'a', 'b', 'c'], 1],
    ['nothing was loaded: all of it', null, ['x', 'y', 'a', 'b', 'c'], 0],
  ])('%s', (_case, oldest, expected, cut) => {
    const result = withinLoaded(read, oldest);
    expect({ kept: ids(result.kept), cut: result.cut }).toEqual({ kept: expected, cut });
  });
});

describe('a fetched record merged with what live events changed while it loaded', () => {
  const fire: Reaction = { key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count: 1, reactedByCurrentUser: false };
  const before = { ...at('m', 1, 'old text'), reactions: [] };
  const edited = { ...before, content: 'edited while away', editedAt: '2026-01-01T00:01:00.000Z' };

  it.each([
    ['nothing changed live: the fetched record', before, edited, 'edited while away', []],
    [
      'a live reaction keeps its reactions, the fetched record brings the missed edit',
      { ...before, reactions: [fire] },
      edited,
      'edited while away',
      [fire],
    ],
    ['a live edit wins over a fetched record built before it', { ...before, content: 'live edit' }, before, 'live edit', []],
    [
      'a live change equal to the fetched value changes nothing',
      { ...before, reactions: [{ ...fire }] },
      { ...edited, reactions: [fire] },
      'edited while away',
      [fire],
    ],
  ])('%s', (_case, stored, fetched, content, reactions) => {
    const merged = mergeRecord(fetched, before, stored);
    expect({ content: merged.content, reactions: merged.reactions }).toEqual({ content, reactions });
  });

  it('a record rebuilt by a live event with the same values counts as unchanged', () => {
    const rebuilt = { ...before, reactions: [] };
    expect(mergeRecord(edited, before, rebuilt)).toBe(edited);
  });

  it('a fetched record equal to the stored one leaves the stored object, so its row is not drawn again', () => {
    const stored = { ...before, reactions: [{ ...fire }] };
    expect(mergeRecord({ ...before, reactions: [{ ...fire }] }, before, stored)).toBe(stored);
    expect(mergeRecord({ ...before, reactions: [{ ...fire }] }, undefined, stored)).toBe(stored);
  });

  it('a message that arrived live during the load keeps its live record', () => {
    const live = at('n', 2, 'live');
    expect(mergeRecord(at('n', 2, 'fetched'), undefined, live)).toBe(live);
    expect(mergeRecord(at('n', 2, 'fetched'), undefined, undefined).content).toBe('fetched');
  });
});

describe('catching up a history that had not changed', () => {
  /** A history store of plain records, which counts its changes of the messages. */
  function historyTarget(loaded: Message[]) {
    let state: Histories<Message> = emptyHistories();
    state = {
      ...state,
      messages: state.messages.set('c', loaded),
      hasMore: state.hasMore.set('c', false),
      oldestId: state.oldestId.set('c', loaded[0].id),
    };
    const writes: string[] = [];
    const target: HistoryTarget<Message> = {
      state: () => state,
      setMessages: (key, messages, hasMore, oldestId) => {
        writes.push('messages');
        state = {
          ...state,
          messages: state.messages.set(key, messages),
          hasMore: state.hasMore.set(key, hasMore),
          oldestId: state.oldestId.set(key, oldestId),
        };
      },
      prependMessages: () => writes.push('prepend'),
      setLoading: (key, loading) => {
        state = { ...state, loading: state.loading.set(key, loading) };
      },
    };
    return { target, writes, messages: () => state.messages.get('c') };
  }

  it('keeps the list it had when the service answers the same messages; a changed one is written', async () => {
    const loaded = [at('a', 1), at('b', 2), at('c', 3)];
    const same = historyTarget(loaded);
    const page = (messages: Message[]) => async () => ({ messages, hasMore: false, oldestId: messages[0].id });
    await catchUpHistory(same.target, 'c', page(loaded.map((message) => ({ ...message }))));
    expect(same.writes).toEqual([]);
    expect(same.messages()).toBe(loaded);

    const changed = historyTarget(loaded);
    await catchUpHistory(changed.target, 'c', page([loaded[0], { ...loaded[1], content: 'edited' }, loaded[2]]));
    expect(changed.writes).toEqual(['messages']);
    expect(changed.messages()!.map((message) => message.content)).toEqual(['a', 'edited', 'c']);
    // The records that stayed are the same objects.
    expect(changed.messages()![0]).toBe(loaded[0]);
  });
});
