import type { ConnectionStatus } from '../../core/realtime/connectionStore';

export type BannerState = 'hidden' | 'reconnecting' | 'lost' | 'behind';

/**
 * What the connection banner shows for a hub status: nothing while connected, "Reconnecting" while a lost
 * connection is coming back, "Connection lost" otherwise. The very first connection of the session is
 * not a reconnect: while it is being made the banner stays away, unless the user asked for it with the
 * banner's own button. Connected again but with a history whose catch-up failed and is being retried, it
 * says that ("behind").
 */
export function bannerState(status: ConnectionStatus, everConnected: boolean, reconnectRequested: boolean, behind = false): BannerState {
  if (status === 'connected') return behind ? 'behind' : 'hidden';
  if (status === 'connecting') return everConnected || reconnectRequested ? 'reconnecting' : 'hidden';
  return 'lost';
}
