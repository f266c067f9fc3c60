// The session has to stop and restart the realtime hub (expiry, revocation,
// refresh with a restart wish, sign-out), but the hub module builds on the
// session, not the other way round. The start-up module installs the hub's two
// operations here; until then there is no connection to stop.

export interface RealtimeControl {
  stop: () => Promise<void> | void;
  restart: () => Promise<void> | void;
}

let control: RealtimeControl | null = null;

/** Installs the hub's stop and restart; returns a function that removes them. */
export function registerRealtimeControl(next: RealtimeControl): () => void {
  control = next;
  return () => {
    if (control === next) control = null;
  };
}

/** Runs one of the hub's operations; failures are logged and swallowed, as every caller ignores them. */
async function runControl(operation: keyof RealtimeControl): Promise<void> {
  if (!control) return;
  try {
    await control[operation]();
  } catch (error) {
    console.warn(`[signalr] ${operation} failed`, error);
  }
}

export function stopRealtime(): Promise<void> {
  return runControl('stop');
}

export function restartRealtime(): Promise<void> {
  return runControl('restart');
}
