import type { Router } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { badRequest } from '../core/errors.ts';
import { intQuery, objectBody, optionalBoolean, optionalString, stringList } from '../domain/validate.ts';
import { notificationView } from '../domain/views.ts';
import { channelTagCounts, markRead, unreadCount, userNotifications } from '../domain/notifications.ts';

export function registerNotificationRoutes(r: Router, svc: Service): void {
  r.get('/api/notifications', ({ userId, query }) =>
    userNotifications(svc, userId).slice(0, intQuery(query, 'limit', 100, 1, 500)).map((n) => notificationView(svc, n)),
  );
  r.get('/api/notifications/unread-count', ({ userId }) => ({ unreadCount: unreadCount(svc, userId) }));
  r.get('/api/notifications/channel-tag-counts', ({ userId }) => channelTagCounts(svc, userId));
  r.post('/api/notifications/read', ({ userId, body }) => {
    const b = objectBody(body);
    let updated: number;
    if (optionalBoolean(b, 'markAll')) updated = markRead(svc, userId, () => true);
    else if (b.notificationIds !== undefined) {
      const ids = new Set(stringList(b, 'notificationIds'));
      updated = markRead(svc, userId, (n) => ids.has(n.id));
    } else if (optionalString(b, 'channelId')) {
      const id = b.channelId as string;
      updated = markRead(svc, userId, (n) => n.channelId === id);
    } else if (optionalString(b, 'conversationId')) {
      const id = b.conversationId as string;
      updated = markRead(svc, userId, (n) => n.conversationId === id);
    } else {
      throw badRequest('request.invalid', 'Give notificationIds, channelId, conversationId or markAll.');
    }
    return { updated, unreadCount: unreadCount(svc, userId) };
  });
}
