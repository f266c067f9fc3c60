import { NotificationLauncher } from '../notifications/NotificationLauncher';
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
