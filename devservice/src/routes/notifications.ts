import type { RequestContext, RouteEntry } from '../core/http.ts';
import { badRequest } from '../core/errors.ts';
import { intQuery, objectBody, optionalBoolean, optionalString, stringList } from '../domain/validate.ts';
import { notificationView } from '../domain/views.ts';
import { channelTagCounts, markRead, unreadCount, userNotifications } from '../domain/notifications.ts';

const getNotifications = ({ svc, userId, query }: RequestContext) =>
  userNotifications(svc, userId)
    .slice(0, intQuery(query, 'limit', 100, 1, 500))
    .map((n) => notificationView(svc, n));

const getUnreadCount = ({ svc, userId }: RequestContext) => ({ unreadCount: unreadCount(svc, userId) });

const getChannelTagCounts = ({ svc, userId }: RequestContext) => channelTagCounts(svc, userId);

/** Marks read by ids, by channel, by conversation or all of them. */
function markNotificationsRead({ svc, userId, body }: RequestContext) {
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
}

export const notificationRoutes: RouteEntry[] = [
  ['GET', '/api/notifications', getNotifications],
  ['GET', '/api/notifications/unread-count', getUnreadCount],
  ['GET', '/api/notifications/channel-tag-counts', getChannelTagCounts],
  ['POST', '/api/notifications/read', markNotificationsRead],
];
