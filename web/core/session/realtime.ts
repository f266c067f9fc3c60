// The session has to stop and restart the realtime hub (expiry, revocation, refresh with a restart wish,
// sign-out) and to say when the service could not renew the session, but the hub module builds on the
// session, not the other way round. The start-up module installs the hub's operations here; until then there
// is no connection to stop.

import { warnFailure } from '../diagnostics';

export interface RealtimeControl {
  stop: () => Promise<void> | void;
  restart: () => Promise<void> | void;
  /**
   * The service could not renew the session (no answer, or a 5xx) and the session stays: show the
   * connection as lost (the connection banner's state, with its reconnect) until a restart succeeds.
   */
  unreachable?: () => Promise<void> | void;
}

let control: RealtimeControl | null = null;

/** Installs the hub's operations; returns a function that removes them. */
export function registerRealtimeControl(next: RealtimeControl): () => void {
  control = next;
  return () => {
    if (control === next) control = null;
  };
}

/** Runs one of the hub's operations; failures are logged and swallowed, as every caller ignores them. */
async function runControl(operation: keyof RealtimeControl): Promise<void> {
  const run = control?.[operation];
  if (!run) return;
  try {
    await run();
  } catch (error) {
    warnFailure(`[signalr] ${operation} failed`, error);
  }
}

export function stopRealtime(): Promise<void> {
  return runControl('stop');
}

export function restartRealtime(): Promise<void> {
  return runControl('restart');
}

export function reportServiceUnreachable(): Promise<void> {
  return runControl('unreachable');
}
