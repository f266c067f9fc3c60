import { serviceOrigin } from '../config';
import { reloadDocument } from '../document';
import { stopRealtime } from './realtime';
import { runRefresh, type RefreshOptions } from './refresh';
import { ACCESS_TOKEN_KEY, clearSession, readStoredValue } from './storage';
import { DEFAULT_MIN_VALIDITY_SECONDS, isTokenExpiring } from './tokens';
import type { SessionRecord } from './types';

export { clearSession, currentUserId, readStoredValue } from './storage';
export { storeSession } from './authStore';
export { isTokenExpiring, readTokenExpiry } from './tokens';
export { noteRefreshOutage, runRefresh, type RefreshOptions, type RefreshOutcome } from './refresh';

/** New tokens for the stored refresh token (shared by every caller meanwhile), or null when none could be had. */
export async function refreshSession(options: RefreshOptions = {}): Promise<SessionRecord | null> {
  return (await runRefresh(options)).session ?? null;
}

export interface ValidTokenOptions {
  forceRefresh?: boolean;
  minValiditySeconds?: number;
  restartRealtime?: boolean;
}

export async function getValidAccessToken(options: ValidTokenOptions = {}): Promise<string | null> {
  const { forceRefresh = false, minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS, restartRealtime = false } = options;
  const token = readStoredValue(ACCESS_TOKEN_KEY);
  if (!token) return null;
  if (!forceRefresh && !isTokenExpiring(token, minValiditySeconds)) return token;
  const session = await refreshSession({ restartRealtime });
  return session?.accessToken ?? null;
}

// ---- fetch with the session ---------------------------------------------------

export interface AuthorizedFetchOptions {
  minValiditySeconds?: number;
  retryUnauthorized?: boolean;
  restartRealtimeOnRefresh?: boolean;
}

function withBearer(init: RequestInit | undefined, token: string): RequestInit {
  const headers = new Headers(init?.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}

/** True when the address (absolute, or relative to the document) lies on the service's origin. */
export function isServiceAddress(input: string | URL): boolean {
  try {
    const base = typeof window === 'undefined' ? undefined : window.location.href;
    return new URL(input, base).origin === new URL(serviceOrigin()).origin;
  } catch {
    return false;
  }
}

/**
 * fetch with a fresh bearer token and one retry after a forced refresh; null when no token could be had.
 * The token goes to the service's origin only: an address elsewhere is fetched as it is, without it.
 */
export async function authorizedFetch(
  input: string | URL,
  init?: RequestInit,
  options: AuthorizedFetchOptions = {},
): Promise<Response | null> {
  if (!isServiceAddress(input)) return fetch(input, init);
  const { minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS, retryUnauthorized = true, restartRealtimeOnRefresh = true } = options;
  const token = await getValidAccessToken({ minValiditySeconds });
  if (!token) return null;
  const response = await fetch(input, withBearer(init, token));
  if (!retryUnauthorized || response.status !== 401) return response;
  const renewed = await getValidAccessToken({
    forceRefresh: true,
    minValiditySeconds: 0,
    restartRealtime: restartRealtimeOnRefresh,
  });
  if (!renewed) return response;
  return fetch(input, withBearer(init, renewed));
}

// ---- ends of a session from the service's side ---------------------------------

/** Stops the hub, clears the stored session and reloads; the returned promise never settles. */
export async function expireSession(): Promise<never> {
  await stopRealtime();
  clearSession();
  reloadDocument();
  return new Promise<never>(() => {});
}

/** Platform-wide revocation: the session ends with a reload; the caller still sees its failure. */
export async function revokeSession(): Promise<void> {
  await stopRealtime();
  clearSession();
  reloadDocument();
}
