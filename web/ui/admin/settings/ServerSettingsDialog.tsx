import { useEffect, useId, useMemo, useState } from 'react';
import { useI18n } from '../../../core/i18n';
import { Dialog } from '../../../widgets/Dialog';
import { SectionHead, useServer, useUserId } from '../adminParts';
import '../admin.css';
import { BansTab } from './BansTab';
import { EmojisTab } from './EmojisTab';
import { GeneralTab } from './GeneralTab';
import { InvitesTab } from './InvitesTab';
import { LogsTab } from './LogsTab';
import { PermissionsTab } from './PermissionsTab';
import { RolesTab } from './RolesTab';
import { openingTab, visibleTabs, type SettingsTab } from './settingsRules';

const NAV_KEYS: Record<SettingsTab, string> = {
  general: 'serverSettings.nav.general',
  permissions: 'serverSettings.nav.permissions',
  roles: 'serverSettings.nav.roles',
  emojis: 'serverSettings.nav.emojis',
  moderation: 'serverSettings.nav.moderation',
  bans: 'serverSettings.nav.bans',
  invites: 'serverSettings.nav.invites',
};

const HEADERS: Record<SettingsTab, [string, string, string]> = {
  general: ['serverSettings.general.headerKicker', 'serverSettings.general.title', 'serverSettings.general.body'],
  permissions: [
    'serverSettings.header.permissionsKicker',
    'serverSettings.header.permissionsTitle',
    'serverSettings.header.permissionsBody',
  ],
  roles: ['serverSettings.header.rolesKicker', 'serverSettings.header.rolesTitle', 'serverSettings.header.rolesBody'],
  emojis: ['serverSettings.header.emojisKicker', 'serverSettings.header.emojisTitle', 'serverSettings.header.emojisBody'],
  moderation: ['serverSettings.header.moderationKicker', 'serverSettings.header.moderationTitle', 'serverSettings.header.moderationBody'],
  bans: ['serverSettings.header.bansKicker', 'serverSettings.header.bansTitle', 'serverSettings.header.bansBody'],
  invites: ['serverSettings.header.invitesKicker', 'serverSettings.header.invitesTitle', 'serverSettings.header.invitesBody'],
};

/** The server settings: a side column with the tabs the user may see, and the chosen tab. */
export default function ServerSettingsDialog({ serverId, onClose }: { serverId: string; onClose: () => void }) {
  const { t } = useI18n();
  const titleId = useId();
  const server = useServer(serverId);
  const userId = useUserId();
  const tabs = useMemo(() => visibleTabs(server, userId), [server, userId]);
  const tabsKey = `${serverId}|${tabs.join(',')}`;
  const [selected, setSelected] = useState<SettingsTab>(() => openingTab(tabs));

  // The opening tab is chosen again whenever the server or the user's rights change.
  useEffect(() => setSelected(openingTab(tabs)), [tabsKey]);

  // A server that left the list (deleted, left, removed) closes its settings.
  useEffect(() => {
    if (!server) onClose();
  }, [server, onClose]);
  if (!server) return null;

  const current = tabs.includes(selected) ? selected : null;
  const [kicker, title, body] = HEADERS[current ?? 'general'];
  return (
    <Dialog labelledBy={titleId} onClose={onClose} className="admin-dialog server-settings-dialog">
      <div className="settings-layout">
        <aside className="settings-side">
          <span className="kicker">{t('serverSettings.modal.kicker')}</span>
          <h2 id={titleId} className="settings-server-name">
            {server.name}
          </h2>
          <p className="muted">{t('serverSettings.modal.body')}</p>
          <div className="settings-nav" role="tablist" aria-orientation="vertical" aria-labelledby={titleId}>
            {tabs.map((tab) => (
              <button
                key={tab}
                type="button"
                role="tab"
                id={`settings-tab-${tab}`}
                aria-selected={tab === current}
                aria-controls="settings-tab-panel"
                className={tab === current ? 'settings-nav-item is-active' : 'settings-nav-item'}
                onClick={() => setSelected(tab)}
              >
                {t(NAV_KEYS[tab])}
              </button>
            ))}
          </div>
        </aside>
        <section
          className="settings-main"
          id="settings-tab-panel"
          role="tabpanel"
          aria-labelledby={current ? `settings-tab-${current}` : titleId}
        >
          <button type="button" className="icon-button settings-close" aria-label={t('serverSettings.modal.closeAria')} onClick={onClose}>
            <span aria-hidden="true">×</span>
          </button>
          <SectionHead kicker={t(kicker)} title={t(title)} body={t(body)} />
          {current === 'general' ? <GeneralTab server={server} onClose={onClose} /> : null}
          {current === 'permissions' ? <PermissionsTab serverId={serverId} /> : null}
          {current === 'roles' ? <RolesTab serverId={serverId} /> : null}
          {current === 'emojis' ? <EmojisTab serverId={serverId} /> : null}
          {current === 'moderation' ? <LogsTab serverId={serverId} /> : null}
          {current === 'bans' ? <BansTab serverId={serverId} /> : null}
          {current === 'invites' ? <InvitesTab serverId={serverId} /> : null}
        </section>
      </div>
    </Dialog>
  );
}
