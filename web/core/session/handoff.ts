import { authApi } from '../api/modules/auth';
import { describeError } from '../api/errors';
import { useAuthStore } from './authStore';

// Desktop hand-off: the web site signs the user in and passes a one-time code to
// the desktop app, in the start-up address or in a "vesmaro://auth" link.

export interface HandoffParams {
  code: string | null;
  invite: string | null;
}

function cleanValue(value: string | null): string | null {
  const trimmed = value?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
}

export function readHandoffParams(search: string | URLSearchParams): HandoffParams {
  const params = typeof search === 'string' ? new URLSearchParams(search) : search;
  return { code: cleanValue(params.get('code')), invite: cleanValue(params.get('invite')) };
}

/**
 * At start-up: takes `code` and `invite` out of the document's address (the
 * history entry is replaced) before anything else looks at it.
 */
export function takeHandoffParamsFromAddress(): HandoffParams {
  const url = new URL(window.location.href);
  if (!url.searchParams.has('code') && !url.searchParams.has('invite')) return { code: null, invite: null };
  const found = readHandoffParams(url.searchParams);
  url.searchParams.delete('code');
  url.searchParams.delete('invite');
  window.history.replaceState(window.history.state, '', `${url.pathname}${url.search}${url.hash}`);
  return found;
}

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
