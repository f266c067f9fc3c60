// Read marks, local first: the stores change at once, then the service is told. These calls are not
// awaited and their failures are ignored; the next load of the center or a server brings the service's view.
import { notificationApi, type MarkReadBody } from '../api/modules/notifications';
import { restBase } from '../config';
import { useReadStateStore } from '../readState/readStateStore';
import { authorizedFetch } from '../session';
import type { NotificationRecord } from './model';
import { useNotificationStore } from './notificationStore';

/** Tells the service without looking at the answer; used where a hub event marks something read at once. */
export function markNotificationsReadQuietly(body: MarkReadBody): void {
  void authorizedFetch(
    `${restBase()}/notifications/read`,
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) },
    { minValiditySeconds: 30 },
  ).catch(() => undefined);
}

const ignore = (request: Promise<unknown>) => void request.catch(() => undefined);

/** Opening a text channel: its unread count and its notifications are read. */
export function markChannelRead(channelId: string): void {
  useReadStateStore.getState().clearCount(channelId);
  useNotificationStore.getState().markChannelNotificationsAsRead(channelId);
  ignore(notificationApi.markChannelAsRead(channelId));
}

/** Opening a conversation: its notifications are read. */
export function markConversationRead(conversationId: string): void {
  useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
  ignore(notificationApi.markConversationAsRead(conversationId));
}

/** Opening one notification from the center. */
export function markNotificationRead(notification: Pick<NotificationRecord, 'id' | 'isRead'>): void {
  if (notification.isRead) return;
  useNotificationStore.getState().markNotificationAsRead(notification.id);
  ignore(notificationApi.markAsRead(notification.id));
}

export function markAllNotificationsRead(): void {
  useNotificationStore.getState().markAllNotificationsAsRead();
  ignore(notificationApi.markAllAsRead());
}
