import { useEffect } from 'react';
import { t, useI18n } from '../core/i18n';
import { setPresence, usePresenceStore } from '../core/presence/presence';
import { useAuthStore } from '../core/session';
import { error as showError } from '../core/toast/toastStore';
import { DesktopTitleBar } from '../desktop/DesktopTitleBar';
import { createDeepLinkHandlers, startDeepLinkIntake } from '../desktop/deepLinks';
import { ExternalLinkModal } from '../desktop/ExternalLinkModal';
import { handleTrayAction, listenTrayActions, syncTrayMenuQuietly } from '../desktop/tray';
import { LoginScreen } from './login/LoginScreen';
import { WorkspacePage } from './shell/WorkspacePage';
import { StartupUpdateScreen, useStartupUpdate } from './startup-update/StartupUpdateScreen';
import { ToastStack } from './toast/ToastStack';

/** The root view; the session it shows was restored by startApp before its first render. */
export function App() {
  const { locale } = useI18n();
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const updating = useStartupUpdate();

  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);

  // Hand-off codes and invites from the start address and, in the desktop host, from links of
  // the app's scheme. Invites stay pending until the workspace can join them.
  useEffect(() => startDeepLinkIntake(createDeepLinkHandlers({ showError })), []);

  const presencePreference = usePresenceStore((state) => state.preference);
  useEffect(() => {
    void syncTrayMenuQuietly(isAuthenticated, presencePreference);
  }, [isAuthenticated, presencePreference]);

  useEffect(() => {
    let disposed = false;
    let unlisten: (() => void) | null = null;
    listenTrayActions((payload) =>
      handleTrayAction(payload, {
        signOut: () => useAuthStore.getState().logout(),
        setPresence: (presence) =>
          setPresence(presence).catch(() => {
            showError(t('presence.error.updateFailed'));
          }),
      }),
    ).then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (error: unknown) => console.warn('[app] tray action listener failed', error),
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, []);

  return (
    <div className="app-root">
      <DesktopTitleBar />
      <main className={isAuthenticated ? 'app-stage' : 'login-stage'}>
        {updating ? <StartupUpdateScreen /> : isAuthenticated ? <WorkspacePage /> : <LoginScreen />}
      </main>
      <ExternalLinkModal />
      <ToastStack />
    </div>
  );
}
