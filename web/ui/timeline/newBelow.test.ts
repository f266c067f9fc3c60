import { describe, expect, it } from 'vitest';
import { countNewBelow } from './newBelow';

const list = [
  { id: 'm1', authorId: 'ayla' },
  { id: 'm2', authorId: 'demo' },
  { id: 'm3', authorId: 'ayla' },
  { id: 'm4', authorId: 'jonas' },
];

describe('new messages below the view', () => {
  it.each([
    ['nothing new since the end was seen', 'm4', 0],
    ['two from others since m2', 'm2', 2],
    ["one's own message does not count", 'm1', 2],
    ['never at the end (opened at a jump)', null, 0],
    ['the seen message was cut from the history', 'm0', 0],
  ])('%s', (_, seen, expected) => {
    expect(countNewBelow(list, seen, 'demo')).toBe(expected);
  });
});
