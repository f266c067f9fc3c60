// The session has to stop and restart the realtime hub (expiry, revocation,
// refresh with a restart wish, sign-out), but the hub module builds on the
// session, not the other way round. The hub module registers its two
// operations here when it loads; until then there is no connection to stop.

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

/** Stops the hub; failures are logged and swallowed, as every caller ignores them. */
export async function stopRealtime(): Promise<void> {
  if (!control) return;
  try {
    await control.stop();
  } catch (error) {
    console.warn('[signalr] stop failed', error);
  }
}

export async function restartRealtime(): Promise<void> {
  if (!control) return;
  try {
    await control.restart();
  } catch (error) {
    console.warn('[signalr] restart failed', error);
  }
}
