import { describe, expect, it } from 'vitest';
import { contentRoom } from './contentLimit';

describe('message content limit', () => {
  it.each([
    ['short text', 'hello', { remaining: 3995, shown: false, over: false }],
    ['301 left', 'x'.repeat(3699), { remaining: 301, shown: false, over: false }],
    ['300 left', 'x'.repeat(3700), { remaining: 300, shown: true, over: false }],
    ['exactly the limit', 'x'.repeat(4000), { remaining: 0, shown: true, over: false }],
    ['one over', 'x'.repeat(4001), { remaining: -1, shown: true, over: true }],
    ['surrounding spaces do not count', `  ${'x'.repeat(4000)}  \n`, { remaining: 0, shown: true, over: false }],
  ])('%s', (_, content, room) => {
    expect(contentRoom(content)).toEqual(room);
  });
});
