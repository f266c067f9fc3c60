import { create } from 'zustand';
import { userApi } from '../api/modules/users';
import { restBase } from '../config';
import { useServerStore } from '../servers/serverStore';
import { authorizedFetch, currentUserId, useAuthStore } from '../session';
import type { ConnectionStatus } from '../realtime/connectionStore';
import { isPresence, normalizePresence, type Presence } from './values';

/** The realtime hub's status as the connection store holds it. */
export type HubStatus = ConnectionStatus;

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
  setOwnMemberStatus(status);
  await userApi.updateMe({ status });
}

/** Shows the signed-in user with `presence` in every server's member lists; the service is not told. */
export function setOwnMemberStatus(presence: Presence): void {
  const userId = currentUserId();
  if (userId) useServerStore.getState().updateMemberStatus(userId, presence);
}

/**
 * After the hub connects or reconnects: sends the stored preference (not the effective presence) to the
 * service, ignoring a failure, and shows it in the member lists.
 */
export async function publishPresence(): Promise<void> {
  const preference = usePresenceStore.getState().preference;
  try {
    await authorizedFetch(`${restBase()}/users/me`, {
      method: 'PATCH',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ status: preference }),
    });
  } catch {
    // the next connection publishes again
  }
  setOwnMemberStatus(preference);
}

export interface PresenceAppearance {
  /** Dictionary key of the label. */
  labelKey: 'presence.online' | 'presence.idle' | 'presence.dnd' | 'presence.offline';
  color: string;
}

const APPEARANCES: Record<Presence, PresenceAppearance> = {
  online: { labelKey: 'presence.online', color: '#7bd3ff' },
  idle: { labelKey: 'presence.idle', color: '#f6c760' },
  dnd: { labelKey: 'presence.dnd', color: '#ff8f8f' },
  offline: { labelKey: 'presence.offline', color: '#8e97ab' },
};

/** Label key and colour of a presence; anything unknown looks offline. */
export function presenceAppearance(presence: unknown): PresenceAppearance {
  return APPEARANCES[normalizePresence(presence)];
}
