// The start-up of the front end and the one place that wires its parts together: the host adapters,
// the steps sign-out runs, the stored session. main.tsx calls startApp() once and then renders the root
// view; no module registers itself anywhere by being imported.
import { t } from '../core/i18n';
import { usePresenceStore } from '../core/presence/presence';
import { setSignOutSteps, useAuthStore, type SignOutSteps } from '../core/session';
import { toast } from '../core/toast/toastStore';
import { useWorkspaceStore } from '../core/workspace/workspaceStore';
import { installKeyringRefreshTokens, KEYRING_UNAVAILABLE_MESSAGE_KEY } from '../desktop/keyringRefreshTokens';
import { ensureNotificationBridge } from '../desktop/notificationBridge';
import { installInputGuards } from './shell/inputGuards';

/**
 * What sign-out runs around its own steps (stop the hub, clear the stored session).
 *
 * `leave` runs first: leaving the voice room. `reset` runs last, in this order: presence, channel
 * messages, connection, servers, read state, voice, social, conversations, workspace. A store that lives
 * for the session puts its `reset` at its place in that order. The notification store is not here: the
 * workspace page resets it when it goes away.
 */
export const SIGN_OUT_STEPS: SignOutSteps = {
  leave: [],
  reset: [
    { name: 'presence', run: () => usePresenceStore.getState().reset() },
    { name: 'workspace', run: () => useWorkspaceStore.getState().reset() },
  ],
};

/** Wires the app and restores the stored session, before the root view first renders. */
export function startApp(): void {
  installInputGuards();
  // The desktop host keeps the refresh token in the system keyring: installed before the session is read.
  installKeyringRefreshTokens(() => toast.info(t(KEYRING_UNAVAILABLE_MESSAGE_KEY)));
  setSignOutSteps(SIGN_OUT_STEPS);
  void ensureNotificationBridge();
  useAuthStore.getState().initFromStorage();
}
