import { beforeEach, describe, expect, it } from 'vitest';
import { totalUnread, useReadStateStore } from './readStateStore';

const store = () => useReadStateStore.getState();
/** The store's maps as plain objects. */
const view = () => {
  const { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId } = store();
  return {
    counts: counts.toObject(),
    firstUnreadAt: firstUnreadAt.toObject(),
    firstUnreadMessageId: firstUnreadMessageId.toObject(),
    lastReadAt: lastReadAt.toObject(),
    lastReadMessageId: lastReadMessageId.toObject(),
  };
};
const snapshot = (channelId: string, extra: Record<string, unknown> = {}) => ({
  channelId,
  unreadCount: 2,
  firstUnreadAt: '2026-01-01T10:00:00Z',
  firstUnreadMessageId: 'm1',
  lastReadAt: '2026-01-01T09:00:00Z',
  lastReadMessageId: 'm0',
  ...extra,
});

beforeEach(() => store().reset());

describe('read-state store', () => {
  it('applies a snapshot: a negative count is 0 and empty markers are removed', () => {
    store().applySnapshot(snapshot('c1'));
    store().applySnapshot(snapshot('c1', { unreadCount: -3, firstUnreadAt: '', firstUnreadMessageId: null }));
    expect(view()).toMatchObject({
      counts: { c1: 0 },
      firstUnreadAt: {},
      firstUnreadMessageId: {},
      lastReadMessageId: { c1: 'm0' },
    });
  });

  it("resets a channel the service no longer reports and keeps other servers' channels", () => {
    store().applySnapshot(snapshot('gone'));
    store().applySnapshot(snapshot('elsewhere'));
    const elsewhere = store().counts.get('elsewhere');
    store().setServerSnapshots(['gone', 'c2'], [snapshot('c2', { unreadCount: 5 })]);
    expect(view().counts).toEqual({ gone: 0, c2: 5, elsewhere });
    expect(view().firstUnreadMessageId).toEqual({ c2: 'm1', elsewhere: 'm1' });
    expect(store().lastReadAt.has('gone')).toBe(false);
  });

  it('counts new messages and records the first unread one only after the markers were reset', () => {
    store().applySnapshot(snapshot('c1', { unreadCount: 0, firstUnreadAt: null, firstUnreadMessageId: null }));
    store().incrementFromMessage('c1', 'm5', '2026-01-02T10:00:00Z');
    store().incrementFromMessage('c1', 'm6', '2026-01-02T10:01:00Z');
    expect(view()).toMatchObject({
      counts: { c1: 2 },
      firstUnreadAt: { c1: '2026-01-02T10:00:00Z' },
      firstUnreadMessageId: { c1: 'm5' },
    });
    store().clearCount('c1');
    expect(view()).toMatchObject({ counts: { c1: 0 }, firstUnreadMessageId: { c1: 'm5' } });
  });

  it('totals the positive counts over every channel', () => {
    store().setServerSnapshots(['a', 'b', 'c'], [snapshot('a', { unreadCount: 60 }), snapshot('b', { unreadCount: 40 })]);
    store().incrementFromMessage('d', 'm9', '2026-01-02T10:00:00Z');
    expect(totalUnread(store())).toBe(101);
    store().clearCount('a');
    expect(totalUnread(store())).toBe(41);
  });
});
