import { HubConnectionBuilder, HubConnectionState, type HubConnection } from '@microsoft/signalr';
import { hubAddress } from '../config';
import { effectivePresence, publishPresence, setOwnMemberStatus, usePresenceStore } from '../presence/presence';
import { getValidAccessToken, readStoredValue, refreshSession } from '../session/session';
import { ACCESS_TOKEN_KEY } from '../session/storage';
import {
  forgetJoinedGroups,
  forgetWantedGroups,
  syncGroups,
  unwantChannel,
  unwantConversation,
  unwantServer,
  wantChannel,
  wantConversation,
  wantServer,
} from './hubGroups';
import { cancelPing, startPingLoop } from './hubLatency';
import { connectionStore as store, hubLink, isConnected, isCurrent, setOffline } from './hubLink';
import { hubLogger } from './hubLog';
import { clearTypingIndicators } from './typing';
import { warnFailure } from '../diagnostics';

// The life of the page's one realtime hub connection: start, automatic reconnection, stop, restart, and
// the group wishes that start it when needed. Beside it: hubLink.ts (the current connection object),
// hubLog.ts (what the client logs), hubLatency.ts (the probe), hubGroups.ts (wanted against joined
// groups), typing.ts (typing signals and indicators).

export const RECONNECT_DELAYS_MS = [0, 1000, 3000, 5000, 10000] as const;
const HUB_MIN_VALIDITY_SECONDS = 60;
const RESTART_MIN_VALIDITY_SECONDS = 30;

/** Registers the server events on a new connection object, before it starts. */
export type HubEventRegistration = (connection: HubConnection) => void;

/** What runs after the connection is back (a reconnect, or a start after an earlier connection was lost). */
export type ResumeStep = () => void;

const life = {
  pendingStart: null as { connection: HubConnection; done: Promise<void> } | null,
  /** Whether a connection was up since the last stop: a later connection has missed what came meanwhile. */
  wasConnected: false,
};

let registerEvents: HubEventRegistration = () => {};
let resumeStep: ResumeStep = () => {};

/** The start-up module installs the event table here (every new connection object gets it). */
export function setHubEventRegistration(registration: HubEventRegistration): () => void {
  registerEvents = registration;
  return () => {
    if (registerEvents === registration) registerEvents = () => {};
  };
}

/** The start-up module installs what catches up after a connection came back. */
export function setResumeStep(step: ResumeStep): () => void {
  resumeStep = step;
  return () => {
    if (resumeStep === step) resumeStep = () => {};
  };
}

function isUnauthorized(error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error);
  return message.includes('Unauthorized') || message.includes("Status code '401'");
}

function buildConnection(): HubConnection {
  const connection = new HubConnectionBuilder()
    .withUrl(hubAddress(), {
      accessTokenFactory: async () => (await getValidAccessToken({ minValiditySeconds: HUB_MIN_VALIDITY_SECONDS })) ?? '',
    })
    .withAutomaticReconnect([...RECONNECT_DELAYS_MS])
    .configureLogging(hubLogger)
    .build();

  connection.onreconnecting(() => {
    if (!isCurrent(connection)) return;
    cancelPing();
    store().setLatency(null);
    store().setStatus('connecting');
    setOwnMemberStatus(effectivePresence('connecting', usePresenceStore.getState().preference));
  });

  connection.onreconnected(() => {
    if (!isCurrent(connection)) return;
    forgetJoinedGroups(); // the service forgot them with the old transport
    store().setStatus('connected');
    void publishPresence();
    void (async () => {
      try {
        await syncGroups();
        startPingLoop();
      } catch (error) {
        if (!isCurrent(connection)) return;
        warnFailure('[signalr] rejoining groups after a reconnect failed', error);
        cancelPing();
        setOffline('error');
      }
      if (isCurrent(connection)) runResume();
    })();
  });

  connection.onclose(() => {
    if (!isCurrent(connection)) return;
    forgetJoinedGroups();
    cancelPing();
    setOffline('disconnected');
    setOwnMemberStatus('offline');
  });

  registerEvents(connection);
  return connection;
}

function runResume(): void {
  try {
    resumeStep();
  } catch (error) {
    warnFailure('[realtime] catch-up failed', error);
  }
}

/** Start, then the steps that follow a successful start. Rejects when any of them fails. */
async function connectOnce(connection: HubConnection): Promise<void> {
  await connection.start();
  if (!isCurrent(connection)) return;
  store().setStatus('connected');
  startPingLoop();
  void publishPresence();
  await syncGroups();
  if (!isCurrent(connection)) return;
  if (life.wasConnected) runResume();
  life.wasConnected = true;
}

async function runStart(connection: HubConnection): Promise<void> {
  store().setLatency(null);
  store().setStatus('connecting');
  try {
    await connectOnce(connection);
    return;
  } catch (error) {
    if (!isCurrent(connection)) return;
    if (!isUnauthorized(error)) {
      warnFailure('[signalr] start failed', error);
      cancelPing();
      setOffline('error');
      return;
    }
  }
  // Unauthorized: one refresh, then one more try with the new session.
  const session = await refreshSession();
  if (!isCurrent(connection)) return;
  if (!session) {
    setOffline('disconnected');
    return;
  }
  try {
    await connectOnce(connection);
  } catch (error) {
    if (!isCurrent(connection)) return;
    cancelPing();
    const unauthorized = isUnauthorized(error);
    if (!unauthorized) warnFailure('[signalr] start failed after a session refresh', error);
    setOffline(unauthorized ? 'disconnected' : 'error');
  }
}

/** Starts the connection, or confirms a connected one by reconciling its groups. */
export async function startHub(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: HUB_MIN_VALIDITY_SECONDS });
  if (!token) {
    setOffline('disconnected');
    return;
  }
  if (isConnected(hubLink.connection)) {
    await syncGroups();
    return;
  }
  if (life.pendingStart) {
    await life.pendingStart.done;
    return;
  }
  void teardownConnection(true);
  const connection = buildConnection();
  hubLink.connection = connection;
  const done = runStart(connection).finally(() => {
    if (life.pendingStart?.connection === connection) life.pendingStart = null;
  });
  life.pendingStart = { connection, done };
  await done;
}

/**
 * Forgets the joined groups (and, unless kept, the wanted ones) and detaches the connection before
 * stopping it, so that its close notification no longer speaks for the hub. A start still running on
 * it is forgotten too: the next start builds a new connection instead of waiting for the old one.
 */
function teardownConnection(keepWantedGroups: boolean): Promise<void> {
  forgetJoinedGroups();
  cancelPing();
  store().setLatency(null);
  if (!keepWantedGroups) forgetWantedGroups();
  const connection = hubLink.connection;
  hubLink.connection = null;
  life.pendingStart = null;
  if (!connection || connection.state === HubConnectionState.Disconnected) return Promise.resolve();
  return connection.stop().catch((error: unknown) => warnFailure('[signalr] stop failed', error));
}

/** Stops the connection and forgets every wanted group. */
export async function stopHub(): Promise<void> {
  const stopping = teardownConnection(false);
  life.wasConnected = false;
  clearTypingIndicators();
  setOffline('disconnected');
  setOwnMemberStatus('offline');
  await stopping;
}

/**
 * The service could not renew the session: the connection goes down as lost ("error", the banner's state with
 * its Reconnect), keeping the wanted groups so that a restart rejoins them.
 */
export async function markConnectionLost(): Promise<void> {
  const stopping = teardownConnection(true);
  setOffline('error');
  setOwnMemberStatus('offline');
  await stopping;
}

/** Stops and starts again, keeping the wanted groups. */
export async function restartHub(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: RESTART_MIN_VALIDITY_SECONDS });
  if (!token) {
    await stopHub();
    return;
  }
  void teardownConnection(true);
  await startHub();
}

// ---- group wishes --------------------------------------------------------------------------------

const live = () => hubLink.connection !== null && hubLink.connection.state !== HubConnectionState.Disconnected;

/** After a wish changed: start when there is no live connection, else reconcile. */
async function applyWishes(): Promise<void> {
  if (!readStoredValue(ACCESS_TOKEN_KEY)) return;
  if (!live()) await startHub();
  else await syncGroups();
}

export async function joinServer(serverId: string): Promise<void> {
  wantServer(serverId);
  await applyWishes();
}

export async function leaveServer(serverId: string): Promise<void> {
  const connected = live();
  unwantServer(serverId, connected);
  if (connected) await syncGroups();
}

export async function joinChannel(channelId: string): Promise<void> {
  wantChannel(channelId);
  await applyWishes();
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (unwantChannel(channelId)) await syncGroups();
}

export async function joinConversation(conversationId: string): Promise<void> {
  wantConversation(conversationId);
  await applyWishes();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (unwantConversation(conversationId)) await syncGroups();
}

/** The state of the current connection object as the SignalR client reports it (tests and diagnostics). */
export function hubConnectionState(): HubConnectionState | null {
  return hubLink.connection?.state ?? null;
}
