import { create } from 'zustand';
import { readStoredUserText, readStoredValue, ACCESS_TOKEN_KEY, writeSessionItems, writeStoredUser } from './storage';
import { asSessionRecord, normaliseUser, type SessionRecord, type UserRecord } from './types';

export interface AuthState {
  user: UserRecord | null;
  isAuthenticated: boolean;
}

export interface AuthActions {
  setAuth: (user: UserRecord, accessToken: string, refreshToken: string) => void;
  updateUser: (changes: Partial<UserRecord>) => void;
  /** Forgets the signed-in user (the last step of `signOut`). */
  clear: () => void;
  initFromStorage: () => void;
}

export type AuthStore = AuthState & AuthActions;

export const useAuthStore = create<AuthStore>()((set, get) => ({
  user: null,
  isAuthenticated: false,

  setAuth: (user, accessToken, refreshToken) => {
    writeSessionItems(accessToken, refreshToken, user);
    set({ user, isAuthenticated: true });
  },

  updateUser: (changes) => {
    const current = get().user;
    if (!current) return;
    const merged = { ...current, ...changes };
    writeStoredUser(merged);
    set({ user: merged });
  },

  clear: () => set({ user: null, isAuthenticated: false }),

  initFromStorage: () => {
    const rawUser = readStoredUserText();
    if (rawUser === null || readStoredValue(ACCESS_TOKEN_KEY) === null) return;
    let parsed: unknown;
    try {
      parsed = JSON.parse(rawUser);
    } catch {
      return;
    }
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return;
    set({ user: normaliseUser(parsed as Record<string, unknown>), isAuthenticated: true });
  },
}));

/** Writes the stored session, then tells the session store. Throws when the answer or the write fails. */
export function storeSession(answer: SessionRecord): void {
  const session = asSessionRecord(answer);
  writeSessionItems(session.accessToken, session.refreshToken, session.user);
  try {
    useAuthStore.setState({ user: session.user, isAuthenticated: true });
  } catch {
    // the storage writes stand; the store catches up at the next start
  }
}
