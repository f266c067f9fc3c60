import { useEffect, useState } from 'react';
import { serverApi } from '../../core/api';
import { useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { useAuthStore } from '../../core/session';
import { EmptyState } from './EmptyState';
import { LoadingCard } from './LoadingCard';

type Boot = { phase: 'booting' } | { phase: 'ready'; serverCount: number };

/** The signed-in stage: the loading card while the first data arrives, then the workspace. */
export function WorkspacePage() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const [boot, setBoot] = useState<Boot>({ phase: 'booting' });
  const [signingOut, setSigningOut] = useState(false);

  // The notification center belongs to the signed-in page: emptied when the page goes away (sign-out).
  useEffect(() => () => useNotificationStore.getState().reset(), []);

  useEffect(() => {
    let live = true;
    serverApi.getAll().then(
      (servers: unknown) => {
        if (live) setBoot({ phase: 'ready', serverCount: Array.isArray(servers) ? servers.length : 0 });
      },
      (err: unknown) => {
        // The workspace still opens; it simply has no servers.
        console.warn('[app] server list failed', err);
        if (live) setBoot({ phase: 'ready', serverCount: 0 });
      },
    );
    return () => {
      live = false;
    };
  }, []);

  if (boot.phase === 'booting') return <LoadingCard />;

  const name = user?.displayName || user?.username || '';
  return (
    <div className="workspace-page">
      <div className="workspace-center glass panel">
        {boot.serverCount === 0 ? (
          <EmptyState />
        ) : (
          <section className="waiting-panel" aria-labelledby="waiting-title">
            <span className="kicker">{t('app.page.channelContent.readyKicker')}</span>
            <h2 id="waiting-title">{t('app.page.channelContent.waitingTitle')}</h2>
            <p className="muted">{t('app.page.channelContent.waitingBody')}</p>
          </section>
        )}
      </div>
      <footer className="workspace-rail glass panel">
        <div className="rail-user">
          <span className="rail-avatar" aria-hidden="true">
            {name.slice(0, 1).toUpperCase()}
          </span>
          <span className="rail-user-text">
            <span className="rail-user-name">{name}</span>
            {user?.username ? <span className="rail-user-handle mono">@{user.username}</span> : null}
          </span>
        </div>
        <button
          type="button"
          className="btn btn-secondary is-compact rail-sign-out"
          disabled={signingOut}
          onClick={() => {
            setSigningOut(true);
            useAuthStore
              .getState()
              .logout()
              .catch((err: unknown) => {
                console.warn('[app] sign-out failed', err);
                setSigningOut(false);
              });
          }}
        >
          Çıkış yap
        </button>
      </footer>
    </div>
  );
}
