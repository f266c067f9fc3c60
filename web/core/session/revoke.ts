// Ending a sign-in on the service. Clearing the stored tokens only forgets them here: a copy taken before
// (another program, a backup of the profile) would go on refreshing for the token's whole life. The revoke
// asks the service to end the refresh token's family and refuse its access tokens. It is best-effort: a
// service out of reach must not keep anybody signed in, so it is bounded in time and its failure is logged.

import axios from 'axios';
import { restBase } from '../config';
import { warnFailure } from '../diagnostics';

/** A revoke without an answer after this long is given up (sign-out goes on without it). */
export const REVOKE_TIMEOUT_MS = 3_000;

/** Asks the service to end the sign-in of a refresh token. Never throws. */
export async function revokeRefreshToken(refreshToken: string | null | undefined): Promise<void> {
  const token = refreshToken?.trim();
  if (!token) return;
  try {
    // Plain client like the refresh: no bearer token, and a refusal starts no refresh or reload.
    await axios.post(`${restBase()}/auth/revoke`, { token }, { timeout: REVOKE_TIMEOUT_MS });
  } catch (error) {
    warnFailure('[auth] revoking the session failed', error);
  }
}
