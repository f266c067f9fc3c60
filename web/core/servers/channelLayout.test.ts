import { describe, expect, it } from 'vitest';
import type { Category, Channel } from './records';
import { keyboardTarget, moveInLayout, PROVISIONAL_POSITION, type DropTarget, type LayoutItem } from './channelLayout';

const category = (id: string, position: number): Category => ({ id, serverId: 's', name: id, position });
const channel = (id: string, position: number, categoryId: string | null = null): Channel => ({
  id,
  serverId: 's',
  name: id,
  type: 'text',
  topic: null,
  categoryId,
  position,
  effectivePermissions: [],
});

// Top level: a(0) catA(1) b(2) catB(3) c(4); catA holds x(0) y(1) z(2); catB holds w(0).
const categories = [category('catA', 1), category('catB', 3)];
const channels = [
  channel('a', 0),
  channel('b', 2),
  channel('c', 4),
  channel('x', 0, 'catA'),
  channel('y', 1, 'catA'),
  channel('z', 2, 'catA'),
  channel('w', 0, 'catB'),
];

/** The layout as lines: the top level in order, then each category's channels. */
function describeLayout(result: ReturnType<typeof moveInLayout>): string[] | null {
  if (!result) return null;
  const placed = [
    ...result.categories.map((entry) => ({ id: entry.id, position: entry.position, categoryId: null as string | null })),
    ...result.channels.map((entry) => ({ id: entry.id, position: entry.position, categoryId: entry.categoryId })),
  ];
  const line = (parent: string | null) =>
    placed
      .filter((entry) => entry.categoryId === parent)
      .sort((p, q) => p.position - q.position)
      .map((entry) => `${entry.id}@${entry.position}`)
      .join(' ');
  return [line(null), `catA: ${line('catA')}`, `catB: ${line('catB')}`];
}

const ch = (id: string): LayoutItem => ({ kind: 'channel', id });
const cat = (id: string): LayoutItem => ({ kind: 'category', id });
const top = (index: number): DropTarget => ({ scope: 'top-level', index });
const into = (categoryId: string, index: number): DropTarget => ({ scope: 'category', categoryId, index });

describe('moveInLayout', () => {
  it.each<[string, LayoutItem, DropTarget, string[] | null]>([
    ['third of five to after the fifth goes last', ch('b'), top(5), ['a@0 catA@1 catB@2 c@3 b@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['third of five to after the second stays', ch('b'), top(2), ['a@0 catA@1 b@2 catB@3 c@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['a channel to the top', ch('c'), top(0), ['c@0 a@1 catA@2 b@3 catB@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['a category to the end', cat('catA'), top(99), ['a@0 b@1 catB@2 c@3 catA@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['a channel out of a category to the top level', ch('y'), top(1), ['a@0 y@1 catA@2 b@3 catB@4 c@5', 'catA: x@0 z@1', 'catB: w@0']],
    ['a top-level channel into a category', ch('a'), into('catA', 1), ['catA@0 b@1 catB@2 c@3', 'catA: x@0 a@1 y@2 z@3', 'catB: w@0']],
    [
      'a channel between categories, into the body (appended)',
      ch('x'),
      into('catB', 1),
      ['a@0 catA@1 b@2 catB@3 c@4', 'catA: y@0 z@1', 'catB: w@0 x@1'],
    ],
    ['down within its category', ch('x'), into('catA', 3), ['a@0 catA@1 b@2 catB@3 c@4', 'catA: y@0 z@1 x@2', 'catB: w@0']],
    ['up within its category', ch('z'), into('catA', 0), ['a@0 catA@1 b@2 catB@3 c@4', 'catA: z@0 x@1 y@2', 'catB: w@0']],
    ['a negative index clamps to the start', ch('w'), into('catA', -3), ['a@0 catA@1 b@2 catB@3 c@4', 'catA: w@0 x@1 y@2 z@3', 'catB: ']],
    ['a category never goes into a category', cat('catB'), into('catA', 0), null],
    ['an unknown item yields nothing', ch('nope'), top(0), null],
    ['an unknown target category yields nothing', ch('a'), into('missing', 0), null],
  ])('%s', (_name, item, target, expected) => {
    expect(describeLayout(moveInLayout(categories, channels, item, target))).toEqual(expected);
  });

  it('sets categoryId to null at the top level and leaves the inputs alone', () => {
    const result = moveInLayout(categories, channels, ch('y'), top(0))!;
    expect(result.channels.find((entry) => entry.id === 'y')).toMatchObject({ categoryId: null, position: 0 });
    expect(channels.find((entry) => entry.id === 'y')).toMatchObject({ categoryId: 'catA', position: 1 });
  });

  it('places a newly created channel between two channels of a category', () => {
    const created = channel('new', PROVISIONAL_POSITION, 'catA');
    const result = moveInLayout(categories, [...channels, created], ch('new'), into('catA', 1));
    expect(describeLayout(result)?.[1]).toBe('catA: x@0 new@1 y@2 z@3');
  });

  it('breaks equal positions by id with the numeric collator', () => {
    const tied = [channel('c10', 0), channel('c9', 0), channel('c2', 0)];
    expect(describeLayout(moveInLayout([], tied, ch('c2'), top(3)))?.[0]).toBe('c9@0 c10@1 c2@2');
  });
});

describe('keyboardTarget', () => {
  // Moving by keyboard step by step: each step is a layout move to the target the key gives.
  const step = (item: LayoutItem, direction: 'up' | 'down') => {
    const target = keyboardTarget(categories, channels, item, direction);
    return target && describeLayout(moveInLayout(categories, channels, item, target));
  };

  it.each<[string, LayoutItem, 'up' | 'down', string[] | null]>([
    [
      'a top-level channel up into the category above (at its end)',
      ch('b'),
      'up',
      ['a@0 catA@1 catB@2 c@3', 'catA: x@0 y@1 z@2 b@3', 'catB: w@0'],
    ],
    [
      'a top-level channel down into the category below (at its start)',
      ch('b'),
      'down',
      ['a@0 catA@1 catB@2 c@3', 'catA: x@0 y@1 z@2', 'catB: b@0 w@1'],
    ],
    ['the first channel of a category up out of it', ch('x'), 'up', ['a@0 x@1 catA@2 b@3 catB@4 c@5', 'catA: y@0 z@1', 'catB: w@0']],
    ['the last channel of a category down out of it', ch('z'), 'down', ['a@0 catA@1 z@2 b@3 catB@4 c@5', 'catA: x@0 y@1', 'catB: w@0']],
    ['a channel down inside its category', ch('x'), 'down', ['a@0 catA@1 b@2 catB@3 c@4', 'catA: y@0 x@1 z@2', 'catB: w@0']],
    ['a category down past a channel', cat('catA'), 'down', ['a@0 b@1 catA@2 catB@3 c@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['a category up past a channel', cat('catB'), 'up', ['a@0 catA@1 catB@2 b@3 c@4', 'catA: x@0 y@1 z@2', 'catB: w@0']],
    ['the first entry cannot go up', ch('a'), 'up', null],
    ['the last entry cannot go down', ch('c'), 'down', null],
  ])('%s', (_name, item, direction, expected) => {
    expect(step(item, direction)).toEqual(expected);
  });
});
