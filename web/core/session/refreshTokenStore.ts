// Where the session's refresh token is kept. In a browser it is the local storage item "refreshToken",
// beside the access token and the user record. A host with a safer place (the desktop host's system
// keyring) installs its own store before the session is first used.
import { warnFailure } from '../diagnostics';

export const REFRESH_TOKEN_STORAGE_KEY = 'refreshToken';

export interface RefreshTokenStore {
  /** The refresh token, trimmed; null when there is none. May answer synchronously. */
  read(): string | null | Promise<string | null>;
  /** Keeps the token. May throw when it cannot be kept at all (the caller treats that as a failed write). */
  write(token: string): void;
  /** Forgets the token. Never throws. */
  remove(): void;
  /** True when other documents of the origin (browser tabs) read and write the same token. */
  readonly shared?: boolean;
}

/** A stored token read trimmed from local storage; empty or unreadable counts as absent. */
export function readLocalToken(storage: () => Storage, key: string): string | null {
  let raw: string | null;
  try {
    raw = storage().getItem(key);
  } catch {
    return null;
  }
  const trimmed = raw?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
}

export const localStorageRefreshTokens: RefreshTokenStore = {
  shared: true,
  read: () => readLocalToken(() => window.localStorage, REFRESH_TOKEN_STORAGE_KEY),
  write: (token) => window.localStorage.setItem(REFRESH_TOKEN_STORAGE_KEY, token),
  remove: () => {
    try {
      window.localStorage.removeItem(REFRESH_TOKEN_STORAGE_KEY);
    } catch {
      // storage unavailable: nothing stored to remove
    }
  },
};

let current: RefreshTokenStore = localStorageRefreshTokens;

export function refreshTokenStore(): RefreshTokenStore {
  return current;
}

/** Replaces the store; installed once at start-up, before the stored session is read. */
export function setRefreshTokenStore(store: RefreshTokenStore): void {
  current = store;
}

/** The stored refresh token; null when there is none or it cannot be read (the keyring refused: said in the log). */
export async function storedRefreshToken(): Promise<string | null> {
  try {
    return await current.read();
  } catch (error) {
    warnFailure('[auth] the stored refresh token could not be read', error);
    return null;
  }
}
