import type { MessageParams } from '../../core/i18n';
import type { ConnectionStatus } from '../../core/realtime/connectionStore';

export interface HubBadgeLook {
  /** Lit bars, 0 to 4 (heights 5, 8, 11 and 14 px). */
  bars: number;
  /** All bars drawn in the offline style. */
  offline: boolean;
  /** The tooltip, also the badge's accessible name: a dictionary key and its parameters. */
  tooltip: { key: string; params?: MessageParams };
}

export const HUB_BAR_HEIGHTS = [5, 8, 11, 14] as const;

/** The hub badge of the profile card for a connection status and measured latency. */
export function hubBadgeLook(status: ConnectionStatus, latencyMs: number | null): HubBadgeLook {
  if (status === 'disconnected' || status === 'error') {
    return { bars: 4, offline: true, tooltip: { key: 'connection.pingOffline' } };
  }
  if (status === 'connecting') return { bars: 0, offline: false, tooltip: { key: 'connection.pingConnecting' } };
  if (latencyMs === null) return { bars: 3, offline: false, tooltip: { key: 'connection.ping' } };
  const bars = latencyMs <= 80 ? 4 : latencyMs <= 140 ? 3 : latencyMs <= 220 ? 2 : 1;
  return { bars, offline: false, tooltip: { key: 'connection.pingLatency', params: { latency: latencyMs } } };
}
