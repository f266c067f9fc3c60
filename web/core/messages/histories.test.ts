import { describe, expect, it } from 'vitest';
import { holdsMessage } from './histories';
import type { Message } from './records';

const at = (id: string, createdAt: string) => ({ id, createdAt }) as Message;
const list = [
  at('a', '2026-01-01T00:00:01Z'),
  at('b', '2026-01-01T00:00:02Z'),
  at('c', '2026-01-01T00:00:02Z'),
  at('d', '2026-01-01T00:00:03Z'),
];

describe('whether a history holds a message', () => {
  it.each([
    ['the newest', at('d', '2026-01-01T00:00:03Z'), true],
    ['an older one (loaded by a jump window)', at('a', '2026-01-01T00:00:01Z'), true],
    ['one of two with the same time', at('b', '2026-01-01T00:00:02Z'), true],
    ['a new one', at('e', '2026-01-01T00:00:04Z'), false],
    ['a new one with the time of the newest', at('e', '2026-01-01T00:00:03Z'), false],
    ['one without a readable time, by its id', at('c', 'soon'), true],
  ])('%s', (_case, message, expected) => {
    expect(holdsMessage(list, message)).toBe(expected);
  });
});
