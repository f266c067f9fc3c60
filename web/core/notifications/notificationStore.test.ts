import { beforeEach, describe, expect, it } from 'vitest';
import { mapNotification, normalizeChannelTagCounts, notificationFamily, type NotificationRecord } from './model';
import { useNotificationStore } from './notificationStore';

const store = () => useNotificationStore.getState();
const note = (id: string, extra: Partial<NotificationRecord> = {}): NotificationRecord => ({
  ...mapNotification({ id, type: 'user_tagged', isRead: false, createdAt: `2026-01-01T10:0${id.length}:00Z` }),
  ...extra,
});

beforeEach(() => store().reset());

describe('notification records', () => {
  it.each([
    ['user_tagged', 'channelTag'],
    ['conversation_message_reacted', 'reaction'],
    ['server_exploded', 'system'],
    [undefined, 'system'],
  ])('%s is in the family %s', (raw, family) => {
    expect(notificationFamily(raw)).toBe(family);
  });

  it('normalises tag counts given as a list, an object or anything else', () => {
    expect(
      normalizeChannelTagCounts([
        { channelId: 'a', count: 2 },
        { channelId: 'b', count: 0 },
      ]),
    ).toEqual({ a: 2 });
    expect(normalizeChannelTagCounts({ channelTagCounts: { a: 1, b: -1, c: 'x' } })).toEqual({ a: 1 });
    expect(normalizeChannelTagCounts('junk')).toEqual({});
  });
});

describe('notification store', () => {
  it('counts an unread notification once however often it arrives', () => {
    store().applyCenterSnapshot({ notifications: [], channelTagCounts: {}, unreadCount: 0 });
    store().upsertNotification(note('n1'));
    store().upsertNotification(note('n1'));
    expect(store().unreadCount).toBe(1);
    store().upsertNotification(note('n1', { isRead: true }));
    expect(store().unreadCount).toBe(0);
  });

  it('marks one notification read once: counts go down a single time', () => {
    store().applyCenterSnapshot({ notifications: [note('n1', { channelId: 'c1' })], channelTagCounts: { c1: 3 }, unreadCount: 4 });
    store().markNotificationAsRead('n1');
    store().markNotificationAsRead('n1');
    expect(store()).toMatchObject({ unreadCount: 3, channelTagCounts: { c1: 2 } });
    expect(store().notifications[0].readAt).not.toBeNull();
  });

  it('reading a channel removes its tag count entirely and lowers the unread count by the entries it changed', () => {
    store().applyCenterSnapshot({
      notifications: [note('n1', { channelId: 'c1' }), note('n22', { channelId: 'c1' }), note('n333', { channelId: 'c2' })],
      channelTagCounts: { c1: 5 },
      unreadCount: 7,
    });
    store().markChannelNotificationsAsRead('c1');
    expect(store()).toMatchObject({ unreadCount: 5, channelTagCounts: {} });
    expect(
      store()
        .notifications.filter((n) => !n.isRead)
        .map((n) => n.id),
    ).toEqual(['n333']);
  });

  it('keeps the list newest first and the counts at or above zero', () => {
    store().setNotifications([note('n1'), note('n333'), note('n22', { isRead: true })]);
    expect(store().notifications.map((n) => n.id)).toEqual(['n333', 'n22', 'n1']);
    expect(store().unreadCount).toBe(2);
    store().setChannelTagCount('c1', 4);
    store().setChannelTagCount('c1', -1);
    store().incrementChannelTagCount('c2', -3);
    store().setUnreadCount(-2);
    expect(store()).toMatchObject({ channelTagCounts: {}, unreadCount: 0, hydrated: true });
  });
});
