// The latency probe: a Ping round trip on the connected hub, again 20 s after the previous one answered.
import { connectionStore, hubLink, isConnected, isCurrent } from './hubLink';

export const PING_INTERVAL_MS = 20_000;

const probe = {
  timer: null as ReturnType<typeof setTimeout> | null,
  /** Bumped whenever the loop is started or cancelled, so a probe in flight never schedules a stale one. */
  generation: 0,
};

export function cancelPing(): void {
  probe.generation += 1;
  if (probe.timer !== null) clearTimeout(probe.timer);
  probe.timer = null;
}

/** Measures now, then every interval after the previous answer, until cancelled. */
export function startPingLoop(): void {
  cancelPing();
  const generation = probe.generation;
  void measureLatency().then(() => {
    if (generation === probe.generation) schedulePing();
  });
}

function schedulePing(): void {
  cancelPing();
  const generation = probe.generation;
  probe.timer = setTimeout(() => {
    probe.timer = null;
    void measureLatency().then(() => {
      if (generation === probe.generation) schedulePing();
    });
  }, PING_INTERVAL_MS);
}

async function measureLatency(): Promise<void> {
  const connection = hubLink.connection;
  if (!isConnected(connection)) {
    connectionStore().setLatency(null);
    return;
  }
  const started = performance.now();
  try {
    await connection.invoke('Ping');
  } catch {
    if (isCurrent(connection)) connectionStore().setLatency(null);
    return;
  }
  // An answer that arrives after the connection changed state says nothing about the current one.
  if (!isCurrent(connection) || !isConnected(connection) || connectionStore().status !== 'connected') return;
  connectionStore().setLatency(Math.max(0, Math.round(performance.now() - started)));
}
