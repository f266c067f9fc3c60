import { describeError } from '../api/errors';
import { authApi, type RegisterInput } from '../api/modules/auth';
import { useAccountSwitchStore } from './accountSwitch';
import { useAuthStore } from './authStore';
import { asSessionRecord, type SessionRecord, type UserRecord } from './types';

// Sign-in, registration and the desktop hand-off all end in the same stored session: the answer, checked
// to carry both tokens and a user record, goes to setAuth. Sign-in and registration failures reach the
// caller, which shows describeError(error, 'login.error.generic') under its form; an answer without a
// session fails the same way (with the generic text).

function store(session: SessionRecord): UserRecord {
  useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
  return session.user;
}

export async function signIn(identifier: string, password: string): Promise<UserRecord> {
  return store(asSessionRecord(await authApi.login(identifier, password)));
}

export async function registerAccount(input: RegisterInput): Promise<UserRecord> {
  return store(asSessionRecord(await authApi.register(input)));
}

// Desktop hand-off: the web site signs the user in and passes a one-time code to the desktop app, in
// the start-up address or in a "vesmaro://auth" link (both read by the deep-link intake).

const attemptedCodes = new Set<string>();

export type HandoffOutcome =
  | { outcome: 'skipped' }
  /** Stored: the code was for the account in use (its tokens are renewed). */
  | { outcome: 'signedIn' }
  /**
   * Nobody was signed in, or another account is: held until the person chooses ("Sign in as {name}?" or the
   * account switch, `useAccountSwitchStore`).
   */
  | { outcome: 'choiceNeeded' }
  | { outcome: 'failed'; message: string; error: unknown };

/**
 * Exchanges a code for a session. A code is tried once while its exchange is pending or after it
 * succeeded; a failed code may be retried by a later link. Only a session for the signed-in account is stored
 * at once; any other (nobody signed in, or another account) is offered to the person with the link's invite,
 * since this app never starts a sign-in that a code could be the answer to. The caller shows the failure
 * message and joins the link's invite after 'signedIn'.
 */
export async function exchangeHandoffCode(code: string, inviteCode: string | null = null): Promise<HandoffOutcome> {
  const trimmed = code.trim();
  if (trimmed === '' || attemptedCodes.has(trimmed)) return { outcome: 'skipped' };
  attemptedCodes.add(trimmed);
  let session: SessionRecord;
  try {
    session = asSessionRecord(await authApi.exchangeHandoff(trimmed));
  } catch (error) {
    attemptedCodes.delete(trimmed);
    return { outcome: 'failed', message: describeError(error, 'app.handoff.failed'), error };
  }
  // Who is signed in now, not when the exchange started: the person may have signed in or out meanwhile.
  const { isAuthenticated, user: current } = useAuthStore.getState();
  if (!isAuthenticated || !current || current.id !== session.user.id) {
    useAccountSwitchStore.getState().offer({ current: isAuthenticated ? current : null, next: session, inviteCode });
    return { outcome: 'choiceNeeded' };
  }
  try {
    store(session);
  } catch (error) {
    return { outcome: 'failed', message: describeError(error, 'app.handoff.failed'), error };
  }
  return { outcome: 'signedIn' };
}
