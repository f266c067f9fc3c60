import { useEffect, useMemo } from 'react';
import { configurationProblem } from '../core/config';
import { warnFailure } from '../core/diagnostics';
import { t as translate, useI18n } from '../core/i18n';
import { setPresence, usePresenceStore } from '../core/presence/presence';
import { signOut, useAuthStore } from '../core/session';
import { error as showError } from '../core/toast/toastStore';
import { AccountSwitchDialog } from '../desktop/AccountSwitchDialog';
import { DesktopTitleBar } from '../desktop/DesktopTitleBar';
import { createDeepLinkHandlers, startDeepLinkIntake } from '../desktop/deepLinks';
import { ExternalLinkModal } from '../desktop/ExternalLinkModal';
import { handleTrayAction, listenTrayActions, syncTrayMenuQuietly } from '../desktop/tray';
import { LoginScreen } from './login/LoginScreen';
import { WorkspacePage } from './workspace/WorkspacePage';
import { StartupUpdateScreen, useStartupUpdate } from './startup-update/StartupUpdateScreen';
import { ToastStack } from './toast/ToastStack';

/** The root view; the session it shows was restored by startApp before its first render. */
export function App() {
  const { locale, t } = useI18n();
  // A build that names no service cannot work at all; it says so instead of showing the app.
  const configured = configurationProblem() === null;
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const updating = useStartupUpdate();

  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);

  // Hand-off codes and invites from the start address and, in the desktop host, from links of
  // the app's scheme. Invites stay pending until the workspace can join them.
  const deepLinks = useMemo(() => createDeepLinkHandlers({ showError }), []);
  useEffect(() => (configured ? startDeepLinkIntake(deepLinks) : undefined), [configured, deepLinks]);

  const presencePreference = usePresenceStore((state) => state.preference);
  useEffect(() => {
    void syncTrayMenuQuietly(isAuthenticated, presencePreference);
  }, [isAuthenticated, presencePreference]);

  useEffect(() => {
    let disposed = false;
    let unlisten: (() => void) | null = null;
    listenTrayActions((payload) =>
      handleTrayAction(payload, {
        signOut: () => signOut(),
        setPresence: (presence) =>
          setPresence(presence).catch(() => {
            showError(translate('presence.error.updateFailed'));
          }),
      }),
    ).then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (error: unknown) => warnFailure('[app] tray action listener failed', error),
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
        {!configured ? (
          <div className="stage-center">
            <section className="config-problem glass panel" role="alert" aria-labelledby="config-problem-title">
              <h1 id="config-problem-title">{t('app.config.serviceMissingTitle')}</h1>
              <p className="muted">{t('app.config.serviceMissingBody')}</p>
            </section>
          </div>
        ) : updating ? (
          <StartupUpdateScreen />
        ) : isAuthenticated ? (
          <WorkspacePage />
        ) : (
          <LoginScreen />
        )}
      </main>
      <ExternalLinkModal />
      <AccountSwitchDialog onInvite={deepLinks.receiveInvite} showError={showError} />
      <ToastStack />
    </div>
  );
}
