// Sign-out drives modules that build on the session (the voice room, the stores of servers, messages,
// presence, ...), which the session itself does not know. The start-up module hands it their steps,
// already in order; sign-out runs them around its own (stop the hub, clear the stored session).

import { warnFailure } from '../diagnostics';
import { useAuthStore } from './authStore';
import { stopRealtime } from './realtime';
import { storedRefreshToken } from './refreshTokenStore';
import { revokeRefreshToken } from './revoke';
import { clearSession } from './storage';

export interface SignOutStep {
  /** Names the step in the log line of a failure. */
  name: string;
  run: () => Promise<void> | void;
}

export interface SignOutSteps {
  /** Before the hub stops and the stored session is cleared: leaving the voice room. */
  leave: readonly SignOutStep[];
  /** After the stored session is cleared, in this order: the resets of the stores that live for the session. */
  reset: readonly SignOutStep[];
}

const NO_STEPS: SignOutSteps = { leave: [], reset: [] };
let installed: SignOutSteps = NO_STEPS;

/** Installs the steps (replacing any before); returns a function that removes them again. */
export function setSignOutSteps(steps: SignOutSteps): () => void {
  installed = steps;
  return () => {
    if (installed === steps) installed = NO_STEPS;
  };
}

export function signOutSteps(): SignOutSteps {
  return installed;
}

/**
 * Runs the steps in order, each awaited. A step that fails is logged and the rest still run: a broken
 * voice leave must not keep the user signed in.
 */
export async function runSignOutSteps(steps: readonly SignOutStep[]): Promise<void> {
  for (const step of steps) {
    try {
      await step.run();
    } catch (error) {
      warnFailure(`[auth] sign-out step ${step.name} failed`, error);
    }
  }
}

/**
 * Signs out: the leave steps (the voice room), the hub stops, the stored session is cleared and ended on
 * the service, the reset steps run, and the session store forgets the user last.
 */
export async function signOut(): Promise<void> {
  const steps = signOutSteps();
  await runSignOutSteps(steps.leave);
  await stopRealtime();
  // The sign-in ends on the service too. The tokens are forgotten here first, so that a refresh still in
  // flight drops its answer; the service ends the family also by a token that refresh has spent.
  const refreshToken = await storedRefreshToken();
  clearSession();
  await revokeRefreshToken(refreshToken);
  await runSignOutSteps(steps.reset);
  useAuthStore.getState().clear();
}
