import { useEffect, useId, type KeyboardEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/servers/serverStore';
import { useSettingsDialogStore, type SettingsTab } from '../../core/workspace/settingsDialogStore';
import { AppSettingsPanel } from '../../desktop/AppSettingsPanel';
import { Dialog } from '../../widgets/Dialog';
import { AudioTab } from './AudioTab';
import { ProfileTab } from './ProfileTab';
import { ServerTab } from './ServerTab';
import './settings.css';

const NAV: readonly { tab: SettingsTab; key: string }[] = [
  { tab: 'profile', key: 'settings.nav.profile' },
  { tab: 'server', key: 'settings.nav.server' },
  { tab: 'audio', key: 'settings.nav.audio' },
  { tab: 'app', key: 'settings.nav.app' },
];

/** The tab to show: the server tab only while a server is active, the profile tab instead. */
export function shownTab(asked: SettingsTab | null, hasActiveServer: boolean): SettingsTab {
  if (asked === null) return 'audio';
  return asked === 'server' && !hasActiveServer ? 'profile' : asked;
}

/** The settings dialog ("Control center"): a side column with the tabs and the chosen tab beside it. */
export default function SettingsDialog() {
  const { t } = useI18n();
  const asked = useSettingsDialogStore((state) => state.tab);
  const showTab = useSettingsDialogStore((state) => state.showTab);
  const close = useSettingsDialogStore((state) => state.close);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === state.activeServerId) ?? null);
  const tab = shownTab(asked, server !== null);
  const titleId = useId();
  const panelId = useId();

  // Losing the active server while its tab is shown moves to the profile tab.
  useEffect(() => {
    if (asked !== null && asked !== tab) showTab(tab);
  }, [asked, tab, showTab]);

  const tabs = NAV.filter((entry) => entry.tab !== 'server' || server !== null);
  const onTabKey = (event: KeyboardEvent, index: number) => {
    const step =
      event.key === 'ArrowDown' || event.key === 'ArrowRight' ? 1 : event.key === 'ArrowUp' || event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = tabs[(index + step + tabs.length) % tabs.length];
    showTab(next.tab);
    document.getElementById(`${panelId}-tab-${next.tab}`)?.focus();
  };

  return (
    <Dialog labelledBy={titleId} onClose={close} className="settings-dialog">
      <aside className="settings-side">
        <span className="kicker">{t('settings.kicker')}</span>
        <h2 id={titleId} className="settings-title">
          {t('settings.title')}
        </h2>
        <p className="muted settings-subtitle">{t('settings.subtitle')}</p>
        <nav className="settings-nav" role="tablist" aria-orientation="vertical" aria-labelledby={titleId}>
          {tabs.map((entry, index) => (
            <button
              key={entry.tab}
              id={`${panelId}-tab-${entry.tab}`}
              type="button"
              role="tab"
              aria-selected={entry.tab === tab}
              aria-controls={panelId}
              tabIndex={entry.tab === tab ? 0 : -1}
              className={entry.tab === tab ? 'settings-nav-item is-active' : 'settings-nav-item'}
              onClick={() => showTab(entry.tab)}
              onKeyDown={(event) => onTabKey(event, index)}
            >
              {t(entry.key)}
            </button>
          ))}
        </nav>
      </aside>
      <div className="settings-main">
        <button type="button" className="btn btn-ghost is-compact settings-close" onClick={close}>
          {t('settings.close')}
        </button>
        <div id={panelId} role="tabpanel" aria-labelledby={`${panelId}-tab-${tab}`} className="settings-panel">
          {tab === 'profile' ? <ProfileTab /> : null}
          {tab === 'server' && server ? <ServerTab server={server} /> : null}
          {tab === 'audio' ? <AudioTab /> : null}
          {tab === 'app' ? <AppSettingsPanel /> : null}
        </div>
      </div>
    </Dialog>
  );
}
