import { create } from 'zustand';
import { userApi } from '../api';
import { useAuthStore } from '../session';
import { isPresence, type Presence } from './values';

export type HubStatus = 'disconnected' | 'connecting' | 'connected' | 'reconnecting' | 'error';

export const PRESENCE_PREFERENCE_KEY = 'presencePreference';

export function readPresencePreference(): Presence {
  try {
    const stored = localStorage.getItem(PRESENCE_PREFERENCE_KEY);
    return isPresence(stored) ? stored : 'online';
  } catch {
    return 'online';
  }
}

export function effectivePresence(hubStatus: HubStatus, preference: Presence): Presence {
  return hubStatus === 'disconnected' || hubStatus === 'error' ? 'offline' : preference;
}

interface PresenceStore {
  preference: Presence;
  setPreference: (value: Presence) => void;
  reset: () => void;
}

export const usePresenceStore = create<PresenceStore>()((set) => ({
  preference: readPresencePreference(),
  setPreference: (value) => {
    try {
      localStorage.setItem(PRESENCE_PREFERENCE_KEY, value);
    } catch {
      // storage full or blocked: the choice still holds for this page
    }
    set({ preference: value });
  },
  reset: () => {
    try {
      localStorage.removeItem(PRESENCE_PREFERENCE_KEY);
    } catch {
      // nothing stored to remove
    }
    set({ preference: 'online' });
  },
}));

// The realtime hub reports its status here once it exists; until then the service is only reached over
// REST and the user's choice is published as it is.
let hubStatus: () => HubStatus = () => 'connected';
export function setHubStatusSource(source: () => HubStatus): void {
  hubStatus = source;
}

/**
 * The user's choice (presence menu, settings, tray): stored at once, then mirrored in the user record and
 * sent to the service. Rejects when the service refuses; the local changes stay.
 */
export async function setPresence(value: Presence): Promise<void> {
  usePresenceStore.getState().setPreference(value);
  if (!useAuthStore.getState().user) return;
  const status = effectivePresence(hubStatus(), value);
  useAuthStore.getState().updateUser({ status });
  await userApi.updateMe({ status });
}
