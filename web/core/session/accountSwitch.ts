// A hand-off link that signs in to another account than the one in use, or signs in a person who is signed
// out. Anybody can make a hand-off code for their own account and put its link in a page or a message; taken
// silently, it would move a person into that account (and what they write next would go there). The app
// starts no sign-in of its own that such a code could answer, so every such session is held here, in memory
// only, and the person is asked ("Sign in as {name}?", or the switch between the two accounts): accepting
// signs the current account out the normal way (when there is one) and then stores the new session;
// declining ends the offered session on the service and forgets its tokens. An invite that came with the
// link waits for the choice and is joined by the account chosen.

import { create } from 'zustand';
import { useAuthStore } from './authStore';
import { revokeRefreshToken } from './revoke';
import { signOut } from './signOut';
import type { SessionRecord, UserRecord } from './types';

export interface PendingAccountSwitch {
  /** The account in use when the link arrived; null when nobody was signed in. */
  current: UserRecord | null;
  /** The session the link's code was exchanged for; never stored unless the person switches. */
  next: SessionRecord;
  /** The invite the same link carried, joined after the choice. */
  inviteCode: string | null;
}

interface AccountSwitchState {
  pending: PendingAccountSwitch | null;
  /** The switch is signing out the current account and storing the new session. */
  switching: boolean;
  offer: (pending: PendingAccountSwitch) => void;
  setSwitching: (switching: boolean) => void;
  reset: () => void;
}

/** The switch waiting for the person's choice. A later link replaces an earlier one; sign-out forgets it. */
export const useAccountSwitchStore = create<AccountSwitchState>()((set) => ({
  pending: null,
  switching: false,
  offer: (pending) => set({ pending, switching: false }),
  setSwitching: (switching) => set({ switching }),
  reset: () => set({ pending: null, switching: false }),
}));

/** What the caller does once the choice is made: join the link's invite (by the account now signed in). */
export interface AccountSwitchResult {
  inviteCode: string | null;
}

/**
 * Switches to the held session: the current account signs out (every sign-out step), then the new session
 * is stored. Null when nothing was waiting or a switch already runs.
 */
export async function acceptAccountSwitch(): Promise<AccountSwitchResult | null> {
  const store = useAccountSwitchStore.getState();
  const pending = store.pending;
  if (!pending || store.switching) return null;
  store.setSwitching(true);
  try {
    // Whoever is signed in by now (the person may have signed in meanwhile) signs out first.
    if (useAuthStore.getState().isAuthenticated) await signOut();
    const { user, accessToken, refreshToken } = pending.next;
    useAuthStore.getState().setAuth(user, accessToken, refreshToken);
  } finally {
    useAccountSwitchStore.getState().reset();
  }
  return { inviteCode: pending.inviteCode };
}

/**
 * Keeps the current account (or stays signed out) and ends the offered session on the service; its tokens
 * are forgotten. Null when nothing was waiting.
 */
export function declineAccountSwitch(): AccountSwitchResult | null {
  const store = useAccountSwitchStore.getState();
  const pending = store.pending;
  if (!pending || store.switching) return null;
  store.reset();
  void revokeRefreshToken(pending.next.refreshToken);
  return { inviteCode: pending.inviteCode };
}
