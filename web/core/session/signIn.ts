import { describeError } from '../api/errors';
import { authApi, type RegisterInput } from '../api/modules/auth';
import { useAuthStore } from './authStore';
import type { UserRecord } from './types';

// Sign-in, registration and the desktop hand-off all end in the same stored session: the answer
// goes to setAuth. Sign-in and registration failures reach the caller, which shows
// describeError(error, 'login.error.generic') under its form.

export async function signIn(identifier: string, password: string): Promise<UserRecord> {
  const session = await authApi.login(identifier, password);
  useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
  return session.user;
}

export async function registerAccount(input: RegisterInput): Promise<UserRecord> {
  const session = await authApi.register(input);
  useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
  return session.user;
}

// Desktop hand-off: the web site signs the user in and passes a one-time code to the desktop app, in
// the start-up address or in a "vesmaro://auth" link (both read by the deep-link intake).

const attemptedCodes = new Set<string>();

export type HandoffOutcome =
  | { outcome: 'skipped' }
  | { outcome: 'signedIn' }
  | { outcome: 'failed'; message: string; error: unknown };

/**
 * Exchanges a code for a session. A code is tried once while its exchange is
 * pending or after it succeeded; a failed code may be retried by a later link.
 * The caller shows the failure message and joins the link's invite after success.
 */
export async function exchangeHandoffCode(code: string): Promise<HandoffOutcome> {
  const trimmed = code.trim();
  if (trimmed === '' || attemptedCodes.has(trimmed)) return { outcome: 'skipped' };
  attemptedCodes.add(trimmed);
  try {
    const session = await authApi.exchangeHandoff(trimmed);
    useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
    return { outcome: 'signedIn' };
  } catch (error) {
    attemptedCodes.delete(trimmed);
    return { outcome: 'failed', message: describeError(error, 'app.handoff.failed'), error };
  }
}
