import {
  HubConnectionBuilder,
  HubConnectionState,
  LogLevel,
  type HubConnection,
  type ILogger,
} from '@microsoft/signalr';
import { hubAddress } from '../config';
import { effectivePresence, publishPresence, setOwnMemberStatus, usePresenceStore } from '../presence/presence';
import { getValidAccessToken, readStoredValue, refreshSession } from '../session/session';
import { ACCESS_TOKEN_KEY } from '../session/storage';
import { useConnectionStore } from './connectionStore';
import { clearTypingIndicators } from './typing';
import { warnFailure } from '../diagnostics';

// The one realtime hub connection of the page: start, automatic reconnection, stop and restart; the
// latency probe; the groups the client wants versus the groups joined on the current connection; the
// typing signals it sends (the indicators of others are in typing.ts).

export const RECONNECT_DELAYS_MS = [0, 1000, 3000, 5000, 10000] as const;
export const PING_INTERVAL_MS = 20_000;
const HUB_MIN_VALIDITY_SECONDS = 60;
const RESTART_MIN_VALIDITY_SECONDS = 30;

/** Registers the server events on a new connection object, before it starts. */
export type HubEventRegistration = (connection: HubConnection) => void;

/** What runs after the connection is back (a reconnect, or a start after an earlier connection was lost). */
export type ResumeStep = () => void;

interface PendingStart {
  connection: HubConnection;
  done: Promise<void>;
}

interface RealtimeState {
  connection: HubConnection | null;
  pendingStart: PendingStart | null;
  pingTimer: ReturnType<typeof setTimeout> | null;
  /** Bumped whenever the ping loop is started or cancelled, so a probe in flight never schedules a stale one. */
  pingGeneration: number;
  desiredServerIds: Set<string>;
  joinedServerIds: Set<string>;
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
  /** Whether a connection was up since the last stop: a later connection has missed what came meanwhile. */
  wasConnected: boolean;
}

const rt: RealtimeState = {
  connection: null,
  pendingStart: null,
  pingTimer: null,
  pingGeneration: 0,
  desiredServerIds: new Set(),
  joinedServerIds: new Set(),
  desiredChannelId: null,
  joinedChannelId: null,
  desiredConversationId: null,
  joinedConversationId: null,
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

const store = () => useConnectionStore.getState();
const isCurrent = (connection: HubConnection) => rt.connection === connection;
const isConnected = (connection: HubConnection | null): connection is HubConnection =>
  connection !== null && connection.state === HubConnectionState.Connected;

/** Latency first: a view never sees a latency beside a status other than "connected". */
function setOffline(status: 'disconnected' | 'error'): void {
  store().setLatency(null);
  store().setStatus(status);
}

// ---- logging -------------------------------------------------------------------------------------

// The WebSocket address carries the access token as a query parameter; nothing of it reaches the log.
const TOKEN_IN_TEXT = /(access_token=)[^&\s'"]+/gi;

export function redactHubLogText(text: string): string {
  return text.replace(TOKEN_IN_TEXT, '$1[redacted]');
}

const hubLogger: ILogger = {
  log(level, message) {
    if (level < LogLevel.Warning || level === LogLevel.None) return;
    const line = `[signalr] ${redactHubLogText(message)}`;
    if (level >= LogLevel.Error) console.error(line);
    else console.warn(line);
  },
};

// ---- connection life -----------------------------------------------------------------------------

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
  if (rt.wasConnected) runResume();
  rt.wasConnected = true;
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
export async function startSignalR(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: HUB_MIN_VALIDITY_SECONDS });
  if (!token) {
    setOffline('disconnected');
    return;
  }
  if (isConnected(rt.connection)) {
    await syncGroups();
    return;
  }
  if (rt.pendingStart) {
    await rt.pendingStart.done;
    return;
  }
  void teardownConnection(true);
  const connection = buildConnection();
  rt.connection = connection;
  const done = runStart(connection).finally(() => {
    if (rt.pendingStart?.connection === connection) rt.pendingStart = null;
  });
  rt.pendingStart = { connection, done };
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
  if (!keepWantedGroups) {
    rt.desiredServerIds = new Set();
    rt.desiredChannelId = null;
    rt.desiredConversationId = null;
  }
  const connection = rt.connection;
  rt.connection = null;
  rt.pendingStart = null;
  if (!connection || connection.state === HubConnectionState.Disconnected) return Promise.resolve();
  return connection.stop().catch((error: unknown) => warnFailure('[signalr] stop failed', error));
}

/** Stops the connection and forgets every wanted group. */
export async function stopSignalR(): Promise<void> {
  const stopping = teardownConnection(false);
  rt.wasConnected = false;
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
export async function restartSignalR(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: RESTART_MIN_VALIDITY_SECONDS });
  if (!token) {
    await stopSignalR();
    return;
  }
  void teardownConnection(true);
  await startSignalR();
}

// ---- latency probe -------------------------------------------------------------------------------

function cancelPing(): void {
  rt.pingGeneration += 1;
  if (rt.pingTimer !== null) clearTimeout(rt.pingTimer);
  rt.pingTimer = null;
}

function startPingLoop(): void {
  cancelPing();
  const generation = rt.pingGeneration;
  void measureLatency().then(() => {
    if (generation === rt.pingGeneration) schedulePing();
  });
}

function schedulePing(): void {
  cancelPing();
  const generation = rt.pingGeneration;
  rt.pingTimer = setTimeout(() => {
    rt.pingTimer = null;
    void measureLatency().then(() => {
      if (generation === rt.pingGeneration) schedulePing();
    });
  }, PING_INTERVAL_MS);
}

async function measureLatency(): Promise<void> {
  const connection = rt.connection;
  if (!isConnected(connection)) {
    store().setLatency(null);
    return;
  }
  const started = performance.now();
  try {
    await connection.invoke('Ping');
  } catch {
    if (isCurrent(connection)) store().setLatency(null);
    return;
  }
  // An answer that arrives after the connection changed state says nothing about the current one.
  if (!isCurrent(connection) || !isConnected(connection) || store().status !== 'connected') return;
  store().setLatency(Math.max(0, Math.round(performance.now() - started)));
}

// ---- groups --------------------------------------------------------------------------------------

function forgetJoinedGroups(): void {
  rt.joinedServerIds = new Set();
  rt.joinedChannelId = null;
  rt.joinedConversationId = null;
}

/** Brings the joined groups in line with the wanted ones, one awaited invocation at a time. */
export async function syncGroups(): Promise<void> {
  const connection = rt.connection;
  const live = () => isCurrent(connection!) && isConnected(connection);
  if (!connection || !live()) return;

  if (rt.joinedChannelId !== null && rt.joinedChannelId !== rt.desiredChannelId) {
    await connection.invoke('LeaveChannel', rt.joinedChannelId);
    if (!live()) return;
    rt.joinedChannelId = null;
  }
  if (rt.joinedConversationId !== null && rt.joinedConversationId !== rt.desiredConversationId) {
    await connection.invoke('LeaveConversation', rt.joinedConversationId);
    if (!live()) return;
    rt.joinedConversationId = null;
  }
  for (const id of [...rt.joinedServerIds]) {
    if (rt.desiredServerIds.has(id)) continue;
    await connection.invoke('LeaveServer', id);
    if (!live()) return;
    rt.joinedServerIds = withoutId(rt.joinedServerIds, id);
  }
  for (const id of [...rt.desiredServerIds]) {
    if (rt.joinedServerIds.has(id)) continue;
    await connection.invoke('JoinServer', id);
    if (!live()) return;
    rt.joinedServerIds = new Set(rt.joinedServerIds).add(id);
  }
  const channelId = rt.desiredChannelId;
  if (channelId !== null && rt.joinedChannelId !== channelId) {
    await connection.invoke('JoinChannel', channelId);
    if (!live()) return;
    rt.joinedChannelId = channelId;
  }
  const conversationId = rt.desiredConversationId;
  if (conversationId !== null && rt.joinedConversationId !== conversationId) {
    await connection.invoke('JoinConversation', conversationId);
    if (!live()) return;
    rt.joinedConversationId = conversationId;
  }
}

function withoutId(ids: Set<string>, id: string): Set<string> {
  const next = new Set(ids);
  next.delete(id);
  return next;
}

/** After a wish changed: start when there is no live connection, else reconcile. */
async function applyWishes(): Promise<void> {
  if (!readStoredValue(ACCESS_TOKEN_KEY)) return;
  const connection = rt.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) await startSignalR();
  else await syncGroups();
}

export async function joinServer(serverId: string): Promise<void> {
  rt.desiredServerIds = new Set(rt.desiredServerIds).add(serverId);
  await applyWishes();
}

export async function leaveServer(serverId: string): Promise<void> {
  rt.desiredServerIds = withoutId(rt.desiredServerIds, serverId);
  const connection = rt.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) {
    rt.joinedServerIds = withoutId(rt.joinedServerIds, serverId);
    return;
  }
  await syncGroups();
}

export async function joinChannel(channelId: string): Promise<void> {
  rt.desiredChannelId = channelId;
  await applyWishes();
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (rt.desiredChannelId === channelId) rt.desiredChannelId = null;
  if (rt.joinedChannelId === channelId) await syncGroups();
}

export async function joinConversation(conversationId: string): Promise<void> {
  rt.desiredConversationId = conversationId;
  await applyWishes();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (rt.desiredConversationId === conversationId) rt.desiredConversationId = null;
  if (rt.joinedConversationId === conversationId) await syncGroups();
}

/** The groups wanted and joined right now (for the catch-up after a reconnect, and for tests). */
export function hubGroups(): {
  desiredServerIds: string[];
  joinedServerIds: string[];
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
} {
  return {
    desiredServerIds: [...rt.desiredServerIds],
    joinedServerIds: [...rt.joinedServerIds],
    desiredChannelId: rt.desiredChannelId,
    joinedChannelId: rt.joinedChannelId,
    desiredConversationId: rt.desiredConversationId,
    joinedConversationId: rt.joinedConversationId,
  };
}

/** The state of the current connection object as the SignalR client reports it (tests and diagnostics). */
export function hubConnectionState(): HubConnectionState | null {
  return rt.connection?.state ?? null;
}

// ---- typing --------------------------------------------------------------------------------------

async function sendSignal(method: 'StartTyping' | 'StartConversationTyping', id: string): Promise<void> {
  const connection = rt.connection;
  if (!isConnected(connection)) return;
  try {
    await connection.invoke(method, id);
  } catch (error) {
    warnFailure(`[signalr] ${method} failed`, error);
  }
}

/** Tells the channel's other readers that the user types (when connected; otherwise nothing). */
export function sendTyping(channelId: string): Promise<void> {
  return sendSignal('StartTyping', channelId);
}

export function sendConversationTyping(conversationId: string): Promise<void> {
  return sendSignal('StartConversationTyping', conversationId);
}
