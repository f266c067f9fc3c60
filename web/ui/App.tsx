import { useEffect } from 'react';
import { t, useI18n } from '../core/i18n';
import { setPresence, usePresenceStore } from '../core/presence/presence';
import { useAuthStore } from '../core/session';
import { DesktopTitleBar } from '../desktop/DesktopTitleBar';
import { createDeepLinkHandlers, startDeepLinkIntake } from '../desktop/deepLinks';
import { ExternalLinkModal } from '../desktop/ExternalLinkModal';
import { handleTrayAction, listenTrayActions, syncTrayMenuQuietly } from '../desktop/tray';
import { LoginScreen } from './login/LoginScreen';
import { WorkspacePage } from './shell/WorkspacePage';
import { StartupUpdateScreen, useStartupUpdate } from './startup-update/StartupUpdateScreen';
import { ToastStack } from './toast/ToastStack';
import { error as showError } from './toast/toastStore';
// Loaded with the root so that sign-out resets the workspace selection.
import './workspace/workspaceStore';

let restored = false;

/** Restores the stored session before the first paint, once per page. */
function restoreSessionOnce() {
  if (restored) return;
  restored = true;
  useAuthStore.getState().initFromStorage();
}

export function App() {
  restoreSessionOnce();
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
