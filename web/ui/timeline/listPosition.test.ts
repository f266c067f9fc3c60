import { describe, expect, it } from 'vitest';
import { FIRST_INDEX, initialPosition, nextPosition } from './listPosition';

const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `m${from + i}`);

describe('nextPosition', () => {
  const start = initialPosition(ids(50, 99));

  it.each([
    ['a message appended', ids(50, 100), FIRST_INDEX, 0],
    ['a page prepended', ids(0, 99), FIRST_INDEX - 50, 0],
    ['the first message deleted', ids(51, 99), FIRST_INDEX + 1, 0],
    ['cut back to the newest ten', ids(90, 99), FIRST_INDEX + 40, 0],
    ['a page prepended while the first message went away', [...ids(0, 49), ...ids(51, 99)], FIRST_INDEX - 49, 0],
    ['a jump window elsewhere', ids(500, 550), FIRST_INDEX, 1],
    ['emptied', [], FIRST_INDEX, 1],
  ])('%s', (_name, next, firstItemIndex, generation) => {
    const position = nextPosition(start, next);
    expect(position.firstItemIndex).toBe(firstItemIndex);
    expect(position.generation).toBe(generation);
  });

  it('draws a jump window afresh when asked to, though it shares messages with the list before', () => {
    const position = nextPosition(start, ids(75, 125), true);
    expect(position).toMatchObject({ firstItemIndex: FIRST_INDEX, generation: 1 });
    // The same list again changes nothing.
    expect(nextPosition(position, position.ids, true)).toBe(position);
  });

  it('keeps the position when a long history is cut back by more than the search reaches', () => {
    const position = nextPosition(initialPosition(ids(0, 1199)), ids(1000, 1200));
    expect(position).toMatchObject({ firstItemIndex: FIRST_INDEX + 1000, generation: 0 });
  });

  it('draws a list afresh when it fills after being empty, and keeps it while pages arrive', () => {
    let position = initialPosition([]);
    position = nextPosition(position, []);
    expect(position.generation).toBe(0);
    position = nextPosition(position, ids(50, 99));
    expect(position.generation).toBe(1);
    position = nextPosition(position, ids(0, 99));
    expect(position).toMatchObject({ generation: 1, firstItemIndex: FIRST_INDEX - 50 });
  });
});
