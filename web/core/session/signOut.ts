// Sign-out touches stores that build on the session (voice, presence, messages,
// servers, ...). Each of those modules registers its step here under a fixed
// name; sign-out runs the registered steps in the order below.

/** Runs before the hub stops and the stored session is cleared. */
export const LEAVE_STEPS = ['voiceSession'] as const;

/** Store resets, after the stored session is cleared, in this order. */
export const RESET_STEPS = [
  'presence',
  'channelMessages',
  'connection',
  'servers',
  'readState',
  'voice',
  'social',
  'conversations',
  'workspace',
] as const;

export type SignOutStepName = (typeof LEAVE_STEPS)[number] | (typeof RESET_STEPS)[number];
export type SignOutStep = () => Promise<void> | void;

const steps = new Map<SignOutStepName, SignOutStep>();

/** Registers (or replaces) the step of that name; returns a function that removes it. */
export function registerSignOutStep(name: SignOutStepName, step: SignOutStep): () => void {
  steps.set(name, step);
  return () => {
    if (steps.get(name) === step) steps.delete(name);
  };
}

export function registeredSignOutSteps(): SignOutStepName[] {
  return [...LEAVE_STEPS, ...RESET_STEPS].filter((name) => steps.has(name));
}

/**
 * Runs the registered steps of the given names in order, each awaited. A step
 * that fails is logged and the rest still run: a broken voice leave must not
 * keep the user signed in.
 */
export async function runSignOutSteps(names: readonly SignOutStepName[]): Promise<void> {
  for (const name of names) {
    const step = steps.get(name);
    if (!step) continue;
    try {
      await step();
    } catch (error) {
      console.warn(`[auth] sign-out step ${name} failed`, error);
    }
  }
}
