// Exchanging the refresh token for new tokens: once at a time in this document, and once at a time across
// the documents of the origin that share the stored session (browser tabs).
//
// The service spends a refresh token on its first use. Two tabs that refreshed with the same token would
// lose one exchange and, with it, the session of both. So the exchange runs under a Web Lock; a tab that
// waited for the lock while another tab renewed the session takes (adopts) the tokens the other tab stored
// instead of sending the spent one. Local storage reaches other tabs a little later than the lock does (tabs
// may live in different processes), and some browsers have no Web Locks: so a refused exchange also looks
// whether another tab stored new tokens meanwhile (at once, or by a storage event shortly after) and adopts
// those.
//
// An answer is stored only while the refresh token that was sent is still the stored one: a sign-out, or a
// sign-in to another account, during the exchange must not bring the old session back.

import axios, { isAxiosError } from 'axios';
import { restBase } from '../config';
import { restartRealtime } from './realtime';
import { refreshTokenStore, storedRefreshToken } from './refreshTokenStore';
import { storeSession } from './authStore';
import { ACCESS_TOKEN_KEY, currentUserId, readStoredUserText, readStoredValue, REFRESH_TOKEN_KEY } from './storage';
import { asSessionRecord, normaliseUser, type SessionRecord } from './types';

export type RefreshOutcome =
  /** This document exchanged the token and stored the answer. */
  | { kind: 'renewed'; session: SessionRecord }
  /** Another document renewed the same session meanwhile; its stored tokens are used. */
  | { kind: 'adopted'; session: SessionRecord }
  /** No refresh token is stored. */
  | { kind: 'none'; session?: undefined }
  /** The service refused the token (a 4xx answer). */
  | { kind: 'rejected'; session?: undefined; error: unknown }
  /** No answer, a 5xx, or an answer without tokens: the service could not renew the session just now. */
  | { kind: 'unreachable'; session?: undefined; error: unknown }
  /** The stored session changed during the exchange (signed out, or another account): nothing was stored. */
  | { kind: 'superseded'; session?: undefined };

export const REFRESH_LOCK_NAME = 'vesmaro.session.refresh';
/** A refresh without an answer after this long counts as unreachable (and frees the lock for other tabs). */
export const REFRESH_TIMEOUT_MS = 20_000;
/** How long a refused exchange waits for another tab's tokens before it counts (shared storage only). */
export const ADOPT_WAIT_MS = 3_000;

let pendingRefresh: Promise<RefreshOutcome> | null = null;
let pendingRestart = false;

export interface RefreshOptions {
  restartRealtime?: boolean;
}

/**
 * The refresh of the session, single flight: callers that ask while one runs share its outcome, and a restart
 * wish of any of them restarts the hub once, after the new tokens are stored.
 */
export function runRefresh(options: RefreshOptions = {}): Promise<RefreshOutcome> {
  const stored = refreshTokenStore().read();
  // The desktop host's keyring answers later; local storage answers at once, and then the
  // single-flight check below runs in the same turn as the caller.
  if (stored instanceof Promise)
    return stored.then(
      (token) => refreshWith(token, options),
      () => ({ kind: 'none' }) as const,
    );
  return refreshWith(stored, options);
}

function refreshWith(refreshToken: string | null, options: RefreshOptions): Promise<RefreshOutcome> {
  if (!refreshToken) return Promise.resolve({ kind: 'none' });
  if (options.restartRealtime) pendingRestart = true;
  if (pendingRefresh) return pendingRefresh;

  const run = async (): Promise<RefreshOutcome> => {
    const userId = currentUserId();
    let outcome: RefreshOutcome;
    try {
      outcome = await withRefreshLock(() => exchangeUnderLock(refreshToken, userId));
    } catch (error) {
      outcome = { kind: 'unreachable', error };
    }
    const restart = pendingRestart;
    pendingRestart = false;
    // Started before the waiting callers resume, but not awaited by them.
    if (outcome.session && restart) void restartRealtime();
    return outcome;
  };

  const current = run().finally(() => {
    if (pendingRefresh === current) pendingRefresh = null;
  });
  pendingRefresh = current;
  return current;
}

interface LockManagerLike {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

function lockManager(): LockManagerLike | null {
  const locks = (typeof navigator === 'undefined' ? undefined : navigator.locks) as LockManagerLike | undefined;
  return locks && typeof locks.request === 'function' ? locks : null;
}

function withRefreshLock<T>(work: () => Promise<T>): Promise<T> {
  const locks = lockManager();
  return locks ? locks.request(REFRESH_LOCK_NAME, work) : work();
}

async function exchangeUnderLock(sent: string, userId: string | null): Promise<RefreshOutcome> {
  // Waiting for the lock may have taken a while: another tab may have renewed the session meanwhile.
  const before = await storedRefreshToken();
  if (before !== sent) return adoptStored(before, userId);

  let answer: unknown;
  try {
    // The plain client: no bearer token, and a failure here never starts a second refresh.
    const response = await axios.post(`${restBase()}/auth/refresh`, { token: sent }, { timeout: REFRESH_TIMEOUT_MS });
    answer = response.data;
  } catch (error) {
    if (!isRefusal(error)) return { kind: 'unreachable', error };
    if (!refreshTokenStore().shared) return { kind: 'rejected', error };
    // Another tab may have spent the token first; its tokens may be on their way.
    const newer = await newerStoredToken(sent);
    return newer === null ? { kind: 'rejected', error } : adoptStored(newer, userId);
  }

  let session: SessionRecord;
  try {
    session = asSessionRecord(answer);
  } catch (error) {
    return { kind: 'unreachable', error };
  }
  if ((await storedRefreshToken()) !== sent) return { kind: 'superseded' };
  try {
    storeSession(session);
  } catch (error) {
    // Storage refused the write: the exchange counts as failed, and the spent token cannot be used again.
    return { kind: 'rejected', error };
  }
  return { kind: 'renewed', session };
}

/** A 4xx answer: the service looked at the token and refused it. */
function isRefusal(error: unknown): boolean {
  const status = isAxiosError(error) ? error.response?.status : undefined;
  return status !== undefined && status >= 400 && status < 500;
}

/** The stored session as another document left it, when it is a renewal of the same account. */
function adoptStored(refreshToken: string | null, userId: string | null): RefreshOutcome {
  const accessToken = readStoredValue(ACCESS_TOKEN_KEY);
  const userText = readStoredUserText();
  if (!refreshToken || !accessToken || userText === null || currentUserId() !== userId) return { kind: 'superseded' };
  let user: unknown;
  try {
    user = JSON.parse(userText);
  } catch {
    return { kind: 'superseded' };
  }
  if (typeof user !== 'object' || user === null) return { kind: 'superseded' };
  return { kind: 'adopted', session: { accessToken, refreshToken, user: normaliseUser(user as Record<string, unknown>) } };
}

/** The stored refresh token once it differs from `sent`: at once, or when another tab stores one soon. */
function newerStoredToken(sent: string): Promise<string | null> {
  const now = readStoredValue(REFRESH_TOKEN_KEY);
  if (now !== sent) return Promise.resolve(now);
  return new Promise((resolve) => {
    const finish = (token: string | null) => {
      window.removeEventListener('storage', onStorage);
      clearTimeout(timer);
      resolve(token);
    };
    const onStorage = (event: StorageEvent) => {
      if (event.storageArea !== window.localStorage || event.key !== REFRESH_TOKEN_KEY) return;
      const token = event.newValue?.trim() || null;
      if (token !== sent) finish(token);
    };
    const timer = setTimeout(() => finish(null), ADOPT_WAIT_MS);
    window.addEventListener('storage', onStorage);
  });
}

// ---- outages while curing a 401 ---------------------------------------------------

/**
 * When the service could not renew the session while a 401 was being cured, the session ends with a
 * reload. A second such failure within this time does not end it again (which would reload in a loop
 * while the service is down): the hub shows the connection as lost instead.
 */
export const OUTAGE_REPEAT_WINDOW_MS = 60_000;
const OUTAGE_KEY = 'vesmaro.session.refreshOutageAt';

/** Records an outage of the refresh; true when the previous one was less than a minute ago. */
export function noteRefreshOutage(now = Date.now()): boolean {
  let previous = Number.NaN;
  try {
    previous = Number(window.sessionStorage.getItem(OUTAGE_KEY));
    window.sessionStorage.setItem(OUTAGE_KEY, String(now));
  } catch {
    // without session storage every outage counts as the first
  }
  return Number.isFinite(previous) && previous > 0 && now - previous < OUTAGE_REPEAT_WINDOW_MS && now >= previous;
}
