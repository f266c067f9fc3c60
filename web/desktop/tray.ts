// Keeps the tray menu in step with the session and hands the tray's choices to the page.
import { warnFailure } from '../core/diagnostics';
import { isPresence, type Presence } from '../core/presence/values';
import { invoke, isDesktopHost, listen, type Unlisten } from './bridge';

export const TRAY_ACTION_EVENT = 'vesmaro://tray-action';

export interface TrayActionPayload {
  kind: 'logout' | 'setPresence';
  presence: Presence | null;
}

export interface TrayMenuState {
  isAuthenticated: boolean;
  presencePreference: string;
}

export async function syncTrayMenu(isAuthenticated: boolean, presencePreference: string): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('sync_tray_menu_state', { isAuthenticated, presencePreference });
}

export async function listenTrayActions(handler: (payload: TrayActionPayload) => void): Promise<Unlisten> {
  if (!isDesktopHost()) return () => {};
  return listen<TrayActionPayload>(TRAY_ACTION_EVENT, (event) => handler(event.payload));
}

export interface TrayActionHandlers {
  signOut: () => void | Promise<void>;
  setPresence: (presence: Presence) => void | Promise<void>;
}

/** Acts on one payload from the tray; anything that is not one of the two known shapes is ignored. */
export function handleTrayAction(payload: unknown, handlers: TrayActionHandlers): void {
  if (typeof payload !== 'object' || payload === null) return;
  const { kind, presence } = payload as { kind?: unknown; presence?: unknown };
  if (kind === 'logout') {
    void handlers.signOut();
  } else if (kind === 'setPresence' && isPresence(presence)) {
    void handlers.setPresence(presence);
  }
}

/** Syncs the menu and logs a failure the way the root view wants it. */
export function syncTrayMenuQuietly(isAuthenticated: boolean, presencePreference: string): Promise<void> {
  return syncTrayMenu(isAuthenticated, presencePreference).catch((error: unknown) => {
    warnFailure('[app] tray menu sync failed', error);
  });
}
