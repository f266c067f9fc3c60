import { useEffect } from 'react';
import { useI18n } from '../core/i18n';
import { useAuthStore } from '../core/session';
import { LoginScreen } from './login/LoginScreen';
import { WorkspacePage } from './shell/WorkspacePage';
import { StartupUpdateScreen, useStartupUpdate } from './startup-update/StartupUpdateScreen';
import { ToastStack } from './toast/ToastStack';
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

  return (
    <div className="app-root">
      <main className={isAuthenticated ? 'app-stage' : 'login-stage'}>
        {updating ? <StartupUpdateScreen /> : isAuthenticated ? <WorkspacePage /> : <LoginScreen />}
      </main>
      <ToastStack />
    </div>
  );
}
