import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { CountBadge } from '../common/CountBadge';
import { Tooltip } from '../common/Tooltip';
import { laterFeatures } from './laterFeatures';
import { ProfileCard } from './ProfileCard';
import { ServerDock, type RequestRemoval } from './ServerDock';

/** The bottom rail: the notification center's button, the server dock and the profile card. */
export function BottomRail({ onRequestRemoval }: { onRequestRemoval: RequestRemoval }) {
  return (
    <footer className="workspace-rail">
      <div className="rail-cell rail-left glass panel">
        <NotificationLauncher />
      </div>
      <div className="rail-cell rail-center glass panel">
        <ServerDock onRequestRemoval={onRequestRemoval} />
      </div>
      <div className="rail-cell rail-right glass panel">
        <ProfileCard />
      </div>
    </footer>
  );
}

function NotificationLauncher() {
  const { t } = useI18n();
  const unread = useNotificationStore((state) => state.unreadCount);
  const open = laterFeatures.openNotificationCenter;
  const title = t('notifications.center.title');
  return (
    <Tooltip text={open ? title : `${title} · ${t('app.page.notAvailableYet')}`}>
      <button type="button" className="notification-launcher" aria-disabled={open ? undefined : true} onClick={() => open?.()}>
        <span className="notification-launcher-icon" aria-hidden="true">
          ◎
        </span>
        <span className="notification-launcher-text">
          <span className="notification-launcher-title">{title}</span>
          <span className="notification-launcher-count muted">{t('notifications.center.unreadCount', { count: unread })}</span>
        </span>
        <CountBadge count={unread} tone="mention" />
      </button>
    </Tooltip>
  );
}
