import { lazy, Suspense, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { CountBadge } from '../../widgets/CountBadge';
import { BellIcon } from './BellIcon';

const NotificationCenter = lazy(() => import('./NotificationCenter'));

/** The left cell of the bottom rail: the bell with the unread count; it opens and closes the center. */
export function NotificationLauncher() {
  const { t } = useI18n();
  const unread = useNotificationStore((state) => state.unreadCount);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className="notification-launcher"
        aria-label={t('notifications.launcherAria')}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((value) => !value)}
      >
        <span className={unread > 0 ? 'notification-launcher-icon has-unread' : 'notification-launcher-icon'} aria-hidden="true">
          <BellIcon ringing={unread > 0} />
        </span>
        <span className="notification-launcher-text" aria-hidden="true">
          <span className="notification-launcher-title">{t('notifications.center.title')}</span>
          <span className="notification-launcher-count muted">{t('notifications.center.unreadCount', { count: unread })}</span>
        </span>
        <CountBadge count={unread} tone="mention" className="notification-launcher-badge" />
      </button>
      {open ? (
        <Suspense fallback={null}>
          <NotificationCenter onClose={() => setOpen(false)} />
        </Suspense>
      ) : null}
    </>
  );
}
