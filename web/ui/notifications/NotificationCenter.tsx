import { useId } from 'react';
import { formatNumber, formatRelativeTime, useI18n } from '../../core/i18n';
import type { NotificationRecord } from '../../core/notifications/model';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { openNotificationTarget } from '../../core/notifications/openTarget';
import { markAllNotificationsRead, markNotificationRead } from '../../core/notifications/readMarks';
import { useServerStore } from '../../core/servers/serverStore';
import { Avatar } from '../../widgets/Avatar';
import { Dialog } from '../../widgets/Dialog';
import { BellIcon } from './BellIcon';
import { fallbackInitialName, kindLabelKey, notificationContext, notificationHeadline, notificationPreview } from './notificationLook';
import './notifications.css';

/** Opens one entry: the center closes, an unread entry is read at once, then its target opens. */
function openEntry(notification: NotificationRecord, close: () => void): void {
  close();
  markNotificationRead(notification);
  void openNotificationTarget({
    notificationId: notification.id,
    friendshipId: notification.friendshipId,
    serverId: notification.serverId,
    channelId: notification.channelId,
    messageId: notification.messageId,
    conversationId: notification.conversationId,
    conversationMessageId: notification.conversationMessageId,
  });
}

/** The notification center: the store's notifications newest first, each opening its target. */
export default function NotificationCenter({ onClose }: { onClose: () => void }) {
  const { t, locale } = useI18n();
  const notifications = useNotificationStore((state) => state.notifications);
  const unread = useNotificationStore((state) => state.unreadCount);
  const titleId = useId();
  const nameId = useId();
  const anyUnread = notifications.some((notification) => !notification.isRead);

  return (
    <Dialog labelledBy={nameId} onClose={onClose} className="notification-center">
      <span id={nameId} className="visually-hidden">
        {t('notifications.center.aria')}
      </span>
      <header className="notification-center-head">
        <div className="notification-center-heading">
          <h2 id={titleId} className="notification-center-title">
            {t('notifications.center.title')}
            {unread > 0 ? (
              <span className="pill notification-center-chip">
                {t('notifications.center.unreadCount', { count: formatNumber(unread, undefined, locale) })}
              </span>
            ) : null}
          </h2>
          <p className="muted notification-center-subtitle">
            {t(unread > 0 ? 'notifications.center.subtitleUnread' : 'notifications.center.subtitleEmpty')}
          </p>
        </div>
        <div className="notification-center-actions">
          <button
            type="button"
            className="btn btn-secondary is-compact"
            disabled={notifications.length === 0 || !anyUnread}
            onClick={markAllNotificationsRead}
          >
            {t('notifications.center.markAllRead')}
          </button>
          <button type="button" className="icon-button" aria-label={t('notifications.center.closeAria')} onClick={onClose}>
            <span aria-hidden="true">✕</span>
          </button>
        </div>
      </header>
      {notifications.length === 0 ? (
        <div className="notification-center-empty">
          <span className="notification-center-empty-icon" aria-hidden="true">
            <BellIcon ringing={false} size={28} />
          </span>
          <p className="notification-center-empty-title">{t('notifications.center.emptyTitle')}</p>
          <p className="muted">{t('notifications.center.emptyBody')}</p>
        </div>
      ) : (
        <ul className="notification-list">
          {notifications.map((notification) => (
            <li key={notification.id}>
              <NotificationEntry notification={notification} onOpen={() => openEntry(notification, onClose)} />
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}

function NotificationEntry({ notification, onOpen }: { notification: NotificationRecord; onOpen: () => void }) {
  const { t, locale } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const headline = notificationHeadline(notification, t);
  return (
    <button type="button" className={notification.isRead ? 'notification-entry' : 'notification-entry is-unread'} onClick={onOpen}>
      <Avatar
        id={notification.actorId ?? notification.serverId ?? notification.id}
        name={fallbackInitialName(notification)}
        imageUrl={notification.actorAvatarUrl}
        size={36}
      />
      <span className="notification-entry-body">
        <span className="notification-entry-meta">
          <span className="notification-entry-kind">
            <span aria-hidden="true">{notification.type === 'reaction' ? '☺' : '◆'}</span>
            {t(kindLabelKey(notification.type))}
          </span>
          <time className="notification-entry-time" dateTime={notification.createdAt}>
            {formatRelativeTime(notification.createdAt, locale)}
          </time>
        </span>
        <span className="notification-entry-headline">{headline}</span>
        <span className="notification-entry-preview">{notificationPreview(notification, t)}</span>
        <span className="notification-entry-context mono">{notificationContext(notification, { servers, channels }, t)}</span>
      </span>
      {notification.isRead ? null : <span className="notification-entry-dot" aria-hidden="true" />}
    </button>
  );
}
