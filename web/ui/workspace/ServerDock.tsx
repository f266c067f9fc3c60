import { badgeText } from '../../widgets/badge';
import { useState, type MouseEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { totalUnread, useReadStateStore } from '../../core/readState/readStateStore';
import { hasServerPermission } from '../../core/servers/permissions';
import type { Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { BrandMark } from '../../widgets/BrandMark';
import { CountBadge } from '../../widgets/CountBadge';
import { Menu, type MenuEntry } from '../../widgets/Menu';
import type { Point } from '../../widgets/menuPosition';
import { Tooltip } from '../../widgets/Tooltip';
import { openCreateOrJoinServer, openServerSettings } from './openers';
import { openHome, openServerFromView } from './navigation';
import { ServerIcon } from './ServerIcon';
import { removalKindFor, type RemovalKind, type RemovalOrigin } from './serverRemoval';

/** Asks the page to confirm deleting or leaving a server. */
export type RequestRemoval = (server: Server, kind: RemovalKind, origin: RemovalOrigin) => void;

/** The home button's count: unread notifications plus unread messages of every channel. */
function useHomeCount(): number {
  const notifications = useNotificationStore((state) => state.unreadCount);
  const messages = useReadStateStore(totalUnread);
  return notifications + messages;
}

/** The server dock of the bottom rail: home, one button per server, add. */
export function ServerDock({ onRequestRemoval }: { onRequestRemoval: RequestRemoval }) {
  const { t } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const workspace = useWorkspaceStore((state) => state.activeWorkspace);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const homeCount = useHomeCount();
  // The badge's figure is part of the button's name, as it is part of what the button shows.
  const homeBadge = badgeText(homeCount);
  const [menu, setMenu] = useState<{ server: Server; at: Point } | null>(null);

  const openMenu = (server: Server, e: MouseEvent) => {
    e.preventDefault();
    setMenu({ server, at: { x: e.clientX, y: e.clientY } });
  };

  const menuEntries = (server: Server): MenuEntry[] => {
    const entries: MenuEntry[] = [];
    if (hasServerPermission(server, 'ManageServerSettings', userId) || hasServerPermission(server, 'ManageRoles', userId)) {
      entries.push({
        key: 'settings',
        label: t('serverSidebar.menu.settings'),
        onSelect: () => {
          void openServerFromView(server.id).then(() => openServerSettings(server.id));
        },
      });
    }
    const kind = removalKindFor(server, userId);
    entries.push({
      key: kind,
      label: t(kind === 'delete' ? 'serverSidebar.menu.delete' : 'serverSidebar.menu.leave'),
      danger: true,
      onSelect: () => onRequestRemoval(server, kind, 'dock'),
    });
    return entries;
  };

  return (
    <nav className="server-dock" aria-label={t('serverSidebar.dockLabel')} data-region="servers">
      <Tooltip text="Vesmaro">
        <button
          type="button"
          className={workspace === 'friends' ? 'dock-button dock-home is-active' : 'dock-button dock-home'}
          aria-label={homeBadge ? `${t('serverSidebar.homeAria')}, ${homeBadge}` : t('serverSidebar.homeAria')}
          aria-current={workspace === 'friends' ? 'page' : undefined}
          onClick={openHome}
        >
          <BrandMark className="dock-home-mark" />
          <CountBadge count={homeCount} tone="mention" className="dock-badge" />
        </button>
      </Tooltip>
      <span className="dock-separator" aria-hidden="true" />
      <ul className="dock-servers">
        {servers.map((server) => {
          const active = workspace === 'server' && server.id === activeServerId;
          return (
            <li key={server.id}>
              <Tooltip text={server.name}>
                <button
                  type="button"
                  className={active ? 'dock-button dock-server is-active' : 'dock-button dock-server'}
                  aria-label={server.name}
                  aria-current={active ? 'page' : undefined}
                  data-server-id={server.id}
                  onClick={() => void openServerFromView(server.id)}
                  onContextMenu={(e) => openMenu(server, e)}
                >
                  <ServerIcon server={server} />
                </button>
              </Tooltip>
            </li>
          );
        })}
      </ul>
      <Tooltip text={t('serverSidebar.addServer')}>
        <button type="button" className="dock-button dock-add" aria-label={t('serverSidebar.addServer')} onClick={openCreateOrJoinServer}>
          +
        </button>
      </Tooltip>
      {menu ? (
        <Menu
          label={menu.server.name}
          entries={menuEntries(menu.server)}
          at={menu.at}
          onClose={() => setMenu(null)}
          className="server-menu"
        />
      ) : null}
    </nav>
  );
}
