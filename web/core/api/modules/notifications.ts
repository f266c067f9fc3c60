import { api } from '../client';
import { answer, done } from '../request';
import { mapNotificationList, normalizeChannelTagCounts, type ChannelTagCounts, type NotificationRecord } from '../../notifications/model';

export type MarkReadBody = { notificationIds: string[] } | { channelId: string } | { conversationId: string } | { markAll: true };

export interface NotificationCenter {
  notifications: NotificationRecord[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
}

export const notificationApi = {
  async getNotifications(): Promise<NotificationRecord[]> {
    return mapNotificationList(await answer(api.get('/notifications')));
  },
  async getUnreadCount(): Promise<number> {
    const body = await answer<unknown>(api.get('/notifications/unread-count'));
    const count = (body as { unreadCount?: unknown } | null)?.unreadCount;
    return typeof count === 'number' && Number.isFinite(count) ? count : 0;
  },
  async getChannelTagCounts(): Promise<ChannelTagCounts> {
    return normalizeChannelTagCounts(await answer(api.get('/notifications/channel-tag-counts')));
  },
  /** All three in parallel; fails as a whole when any one fails. */
  async getCenter(): Promise<NotificationCenter> {
    const [notifications, channelTagCounts, unreadCount] = await Promise.all([
      notificationApi.getNotifications(),
      notificationApi.getChannelTagCounts(),
      notificationApi.getUnreadCount(),
    ]);
    return { notifications, channelTagCounts, unreadCount };
  },
  markRead(body: MarkReadBody): Promise<void> {
    return done(api.post('/notifications/read', body));
  },
  markAsRead(notificationId: string): Promise<void> {
    return notificationApi.markRead({ notificationIds: [notificationId] });
  },
  markChannelAsRead(channelId: string): Promise<void> {
    return notificationApi.markRead({ channelId });
  },
  markConversationAsRead(conversationId: string): Promise<void> {
    return notificationApi.markRead({ conversationId });
  },
  markAllAsRead(): Promise<void> {
    return notificationApi.markRead({ markAll: true });
  },
};
