import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { useLocalService } from '../testing/localService';
import { cutPreview, loadPins, readSearchPage, searchChannel, withMoreResults, type SearchResult } from './messageSearch';

const raw = (id: string, content = `text ${id}`) => ({ id, channelId: 'c1', authorId: 'u1', content, createdAt: '2026-12-01T10:00:00Z' });

describe('search answers', () => {
  it.each<[string, unknown, string[], (string | null)[], string | null]>([
    ['messages with beforeMessageId', { messages: [raw('a'), raw('b')], beforeMessageId: 'b' }, ['a', 'b'], [null, null], 'b'],
    ['a plain list has no cursor', [raw('a')], ['a'], [null], null],
    ['results with nextCursor', { results: [{ message: raw('a'), excerpt: 'found it' }], nextCursor: 'n1' }, ['a'], ['found it'], 'n1'],
    [
      'items with cursor, a blank excerpt ignored',
      { items: [{ message: raw('a'), excerpt: '   ' }, raw('b')], cursor: 'c9' },
      ['a', 'b'],
      [null, null],
      'c9',
    ],
    [
      'items without a message id are skipped',
      { messages: [{ content: 'no id' }, { message: { content: 'x' } }, raw('c')] },
      ['c'],
      [null],
      null,
    ],
    ['anything else is empty', 'nope', [], [], null],
  ])('%s', (_name, answer, ids, excerpts, cursor) => {
    const page = readSearchPage(answer, 'c1');
    expect(page.results.map((result) => result.message.id)).toEqual(ids);
    expect(page.results.map((result) => result.excerpt)).toEqual(excerpts);
    expect(page.cursor).toBe(cursor);
  });

  it('adds only the new messages of a later page', () => {
    const page = (...ids: string[]): SearchResult[] =>
      readSearchPage(
        ids.map((id) => raw(id)),
        'c1',
      ).results;
    expect(withMoreResults(page('c', 'b'), page('b', 'a', 'a')).map((result) => result.message.id)).toEqual(['c', 'b', 'a']);
  });

  it.each<[string, string, number, string | null]>([
    ['trims', '  short  ', 160, 'short'],
    ['keeps exactly the limit', 'x'.repeat(160), 160, 'x'.repeat(160)],
    ['cuts one over the limit', 'x'.repeat(161), 160, `${'x'.repeat(157)}...`],
    ['counts characters, not code units', '🔥'.repeat(181), 180, `${'🔥'.repeat(177)}...`],
    ['gives nothing for blank text', '   ', 160, null],
  ])('the preview %s', (_name, text, limit, expected) => {
    expect(cutPreview(text, limit)).toBe(expected);
  });
});

// The demo #general against the local service.
const service = useLocalService();
let generalId = '';

beforeAll(async () => {
  const world = await service.world();
  generalId = world.servers.find((server) => server.name === 'Deep Circuit')!.channels.find((channel) => channel.name === 'general')!.id;
});

beforeEach(async () => {
  await service.signInAs('demo');
});

describe('searching the demo channel', () => {
  it('pages "release" newest first to the end, with the pinned checklist among the results', async () => {
    // More hits than one page holds.
    const jonasId = await service.userId('jonas');
    for (let i = 1; i <= 30; i++)
      await service.control('POST', 'messages', { channelId: generalId, authorId: jonasId, content: `Release note ${i}` });
    const seen: SearchResult[] = [];
    let cursor: string | null = null;
    let pages = 0;
    do {
      const page = await searchChannel(generalId, '  release ', null, cursor);
      seen.push(...page.results);
      cursor = page.cursor;
      pages++;
    } while (cursor && pages < 20);
    expect(cursor).toBeNull();
    expect(pages).toBeGreaterThan(1);
    const times = seen.map((result) => Date.parse(result.message.createdAt));
    expect(times).toEqual(times.slice().sort((a, b) => b - a));
    expect(new Set(seen.map((result) => result.message.id)).size).toBe(seen.length);
    expect(seen.every((result) => /release/i.test(result.message.content))).toBe(true);
    expect(seen.some((result) => result.message.content.startsWith('The release checklist:') && result.message.pinnedAt)).toBe(true);
  });

  it('filters by author and lists the pins most recently pinned first', async () => {
    const aylaId = await service.userId('ayla');
    const page = await searchChannel(generalId, 'release', aylaId, null);
    expect(page.results.length).toBeGreaterThan(0);
    expect(page.results.every((result) => result.message.authorId === aylaId)).toBe(true);
    const pins = await loadPins(generalId);
    expect(pins).toHaveLength(2);
    expect(Date.parse(pins[0].pinnedAt!)).toBeGreaterThan(Date.parse(pins[1].pinnedAt!));
  });
});
