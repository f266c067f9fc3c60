import axios from 'axios';
import { restBase } from '../config';
import { reloadDocument } from '../document';
import { useAuthStore } from './authStore';
import { restartRealtime, stopRealtime } from './realtime';
import { refreshTokenStore } from './refreshTokenStore';
import { ACCESS_TOKEN_KEY, clearSession, readStoredValue, writeSessionItems } from './storage';
import { DEFAULT_MIN_VALIDITY_SECONDS, isTokenExpiring } from './tokens';
import { normaliseUser, type SessionRecord } from './types';

export { clearSession, currentUserId, readStoredValue } from './storage';
export { isTokenExpiring, readTokenExpiry } from './tokens';

function asSessionRecord(answer: unknown): SessionRecord {
  const record = answer as Partial<Record<keyof SessionRecord, unknown>> | null;
  const { accessToken, refreshToken, user } = record ?? {};
  if (
    typeof accessToken !== 'string' ||
    accessToken.trim() === '' ||
    typeof refreshToken !== 'string' ||
    refreshToken.trim() === '' ||
    typeof user !== 'object' ||
    user === null
  ) {
    throw new Error('session answer without tokens');
  }
  return { accessToken, refreshToken, user: normaliseUser(user as Record<string, unknown>) };
}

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

// ---- refresh, single flight -------------------------------------------------

let pendingRefresh: Promise<SessionRecord | null> | null = null;
let pendingRestart = false;

export interface RefreshOptions {
  restartRealtime?: boolean;
}

export function refreshSession(options: RefreshOptions = {}): Promise<SessionRecord | null> {
  const stored = refreshTokenStore().read();
  // The desktop host's keyring answers later; local storage answers at once, and then the
  // single-flight check below runs in the same turn as the caller.
  if (stored instanceof Promise) return stored.then((token) => refreshWith(token, options), () => null);
  return refreshWith(stored, options);
}

function refreshWith(refreshToken: string | null, options: RefreshOptions): Promise<SessionRecord | null> {
  if (!refreshToken) return Promise.resolve(null);
  if (options.restartRealtime) pendingRestart = true;
  if (pendingRefresh) return pendingRefresh;

  const run = async (): Promise<SessionRecord | null> => {
    let session: SessionRecord;
    try {
      // The plain client: no bearer token, and a failure here never starts a second refresh.
      const response = await axios.post(`${restBase()}/auth/refresh`, { token: refreshToken });
      session = asSessionRecord(response.data);
      storeSession(session);
    } catch {
      pendingRestart = false;
      return null;
    }
    const restart = pendingRestart;
    pendingRestart = false;
    // Started before the waiting callers resume, but not awaited by them.
    if (restart) void restartRealtime();
    return session;
  };

  const current = run().finally(() => {
    if (pendingRefresh === current) pendingRefresh = null;
  });
  pendingRefresh = current;
  return current;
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

/** fetch with a fresh bearer token and one retry after a forced refresh; null when no token could be had. */
export async function authorizedFetch(
  input: string | URL,
  init?: RequestInit,
  options: AuthorizedFetchOptions = {},
): Promise<Response | null> {
  const {
    minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS,
    retryUnauthorized = true,
    restartRealtimeOnRefresh = true,
  } = options;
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
