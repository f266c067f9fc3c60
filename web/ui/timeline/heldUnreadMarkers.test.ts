import { describe, expect, it } from 'vitest';
import { holdMarkers, type HeldMarkers } from './heldUnreadMarkers';

const markers = (channelId: string, id: string | null, at: string | null): HeldMarkers => ({
  channelId,
  firstUnreadMessageId: id,
  firstUnreadAt: at,
});

describe('the unread line of an open channel', () => {
  it.each([
    ['nothing held: the store', null, markers('c1', 'm1', 't1'), markers('c1', 'm1', 't1')],
    [
      'the store cleared them on reading: the held ones stay',
      markers('c1', 'm1', 't1'),
      markers('c1', null, null),
      markers('c1', 'm1', 't1'),
    ],
    ['the store names new ones: they are followed', markers('c1', 'm1', 't1'), markers('c1', 'm7', 't7'), markers('c1', 'm7', 't7')],
    ['only a time in the store still counts as markers', markers('c1', 'm1', 't1'), markers('c1', null, 't5'), markers('c1', null, 't5')],
    ['another channel: nothing carried over', markers('c1', 'm1', 't1'), markers('c2', null, null), markers('c2', null, null)],
  ])('%s', (_, held, current, shown) => {
    expect(holdMarkers(held, current)).toEqual(shown);
  });
});
