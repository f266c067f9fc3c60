import type { Service } from '../core/service.ts';
import type { Notification } from '../core/state.ts';
import { notificationView } from './views.ts';
import { toUsers } from './events.ts';

/** Notification types that put a tag badge on their channel. */
const TAG_TYPES = new Set(['user_tagged', 'role_tagged', 'reply_received']);

export function userNotifications(svc: Service, userId: string): Notification[] {
  return Object.values(svc.state.notifications)
    .filter((n) => n.userId === userId)
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

export function unreadCount(svc: Service, userId: string): number {
  return userNotifications(svc, userId).filter((n) => !n.isRead).length;
}

/** Unread tags per channel, as a list of `channelId` and `count`. */
export function channelTagCounts(svc: Service, userId: string): { channelId: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const n of userNotifications(svc, userId)) {
    if (!n.isRead && n.channelId && TAG_TYPES.has(n.type)) counts.set(n.channelId, (counts.get(n.channelId) ?? 0) + 1);
  }
  return [...counts].map(([channelId, count]) => ({ channelId, count }));
}

export function pushCounts(svc: Service, userId: string): void {
  toUsers(svc, [userId], 'NotificationCountsUpdated', {
    unreadCount: unreadCount(svc, userId),
    channelTagCounts: channelTagCounts(svc, userId),
  });
}

export type NewNotification = Partial<Notification> & Pick<Notification, 'userId' | 'type' | 'title' | 'body'>;

export function notify(svc: Service, input: NewNotification): Notification {
  const n: Notification = {
    id: svc.nextId(),
    friendshipId: null,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
    actorId: null,
    isRead: false,
    createdAt: svc.now(),
    readAt: null,
    ...input,
  };
  svc.state.notifications[n.id] = n;
  toUsers(svc, [n.userId], 'NotificationCreated', notificationView(svc, n));
  pushCounts(svc, n.userId);
  return n;
}

/** Marks the matching unread notifications of a user read; returns how many changed. */
export function markRead(svc: Service, userId: string, match: (n: Notification) => boolean): number {
  let changed = 0;
  const at = svc.now();
  for (const n of Object.values(svc.state.notifications)) {
    if (n.userId === userId && !n.isRead && match(n)) {
      n.isRead = true;
      n.readAt = at;
      changed++;
    }
  }
  if (changed > 0) pushCounts(svc, userId);
  return changed;
}
