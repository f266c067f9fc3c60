import { lazy, Suspense, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { badgeText } from '../../widgets/badge';
import { CountBadge } from '../../widgets/CountBadge';
import { BellIcon } from './BellIcon';

const NotificationCenter = lazy(() => import('./NotificationCenter'));

/** The left cell of the bottom rail: the bell with the unread count; it opens and closes the center. */
export function NotificationLauncher() {
  const { t } = useI18n();
  const unread = useNotificationStore((state) => state.unreadCount);
  const [open, setOpen] = useState(false);
  // The name starts with the fixed "Bildirimleri aç" and holds what the button shows: the title and the count.
  const badge = badgeText(unread);
  return (
    <>
      <button
        type="button"
        className="notification-launcher"
        aria-label={
          badge
            ? `${t('notifications.launcherAria')} — ${t('notifications.center.title')}, ${badge}`
            : `${t('notifications.launcherAria')} — ${t('notifications.center.title')}`
        }
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((value) => !value)}
      >
        <span className={unread > 0 ? 'notification-launcher-icon has-unread' : 'notification-launcher-icon'} aria-hidden="true">
          <BellIcon ringing={unread > 0} />
        </span>
        <span className="notification-launcher-text" aria-hidden="true">
          <span className="notification-launcher-title">{t('notifications.center.title')}</span>
        </span>{' '}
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
