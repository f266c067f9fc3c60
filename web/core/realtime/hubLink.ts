// The one connection object of the hub, as every part of the hub sees it: which object is current and
// whether it is connected. The connection's life (start, reconnection, stop) is hub.ts.
import { HubConnectionState, type HubConnection } from '@microsoft/signalr';
import { useConnectionStore } from './connectionStore';

export const hubLink: { connection: HubConnection | null } = { connection: null };

export const connectionStore = () => useConnectionStore.getState();

/** Whether the object is still the hub's connection (an old one's notifications speak for nobody). */
export const isCurrent = (connection: HubConnection) => hubLink.connection === connection;

export const isConnected = (connection: HubConnection | null): connection is HubConnection =>
  connection !== null && connection.state === HubConnectionState.Connected;

/** Latency first: a view never sees a latency beside a status other than "connected". */
export function setOffline(status: 'disconnected' | 'error'): void {
  connectionStore().setLatency(null);
  connectionStore().setStatus(status);
}
