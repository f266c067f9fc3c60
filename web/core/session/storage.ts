// The stored session: three local storage items, plus the voice resume record in
// session storage, which belongs to the session and leaves with it. The refresh token goes
// through the refresh-token store: local storage in a browser, the system keyring in the
// desktop host.

import { readLocalToken, refreshTokenStore, REFRESH_TOKEN_STORAGE_KEY } from './refreshTokenStore';

export const ACCESS_TOKEN_KEY = 'accessToken';
export const REFRESH_TOKEN_KEY = REFRESH_TOKEN_STORAGE_KEY;
export const USER_KEY = 'user';
export const VOICE_RESUME_KEY = 'vesmaro.voice.resume';

/** A stored token, trimmed; empty counts as absent. */
export function readStoredValue(key: string): string | null {
  return readLocalToken(() => window.localStorage, key);
}

/** The stored user record text, exactly as stored. */
export function readStoredUserText(): string | null {
  try {
    return window.localStorage.getItem(USER_KEY);
  } catch {
    return null;
  }
}

/** Throws when storage refuses the write, so callers can treat it as failure. */
export function writeSessionItems(accessToken: string, refreshToken: string, user: unknown): void {
  const storage = window.localStorage;
  storage.setItem(ACCESS_TOKEN_KEY, accessToken);
  refreshTokenStore().write(refreshToken);
  storage.setItem(USER_KEY, JSON.stringify(user));
}

export function writeStoredUser(user: unknown): void {
  window.localStorage.setItem(USER_KEY, JSON.stringify(user));
}

function removeQuietly(storage: () => Storage, key: string): void {
  try {
    storage().removeItem(key);
  } catch {
    // storage unavailable: nothing stored to remove
  }
}

/** Removes the stored session; the session store is left as it is. */
export function clearSession(): void {
  removeQuietly(() => window.localStorage, ACCESS_TOKEN_KEY);
  refreshTokenStore().remove();
  removeQuietly(() => window.localStorage, USER_KEY);
  removeQuietly(() => window.sessionStorage, VOICE_RESUME_KEY);
}

/** The id of the stored user record, or null. */
export function currentUserId(): string | null {
  const raw = readStoredUserText();
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null) return null;
    const id = (parsed as { id?: unknown }).id;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}
