import { HubConnectionBuilder, type HubConnection } from '@microsoft/signalr';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../session/authStore';
import { storeSession } from '../session/session';
import { useLocalService, type SessionAnswer } from '../testing/localService';
import { until } from '../testing/until';
import { useConnectionStore } from './connectionStore';
import {
  hubConnectionState,
  joinChannel,
  joinConversation,
  joinServer,
  leaveServer,
  markConnectionLost,
  restartHub,
  setHubEventRegistration,
  setResumeStep,
  startHub,
  stopHub,
} from './hub';
import { hubGroups } from './hubGroups';
import { sendTyping } from './typing';

// The connection's life against the real local service, over real HTTP and WebSocket.

const svc = useLocalService();
const ids: Record<string, string> = {};
const status = () => useConnectionStore.getState().status;

interface Invocation {
  userId: string;
  connectionId: string;
  target: string;
  arguments: unknown[];
}
interface LoggedRequest {
  method: string;
  path: string;
  status: number;
}

const invocations = async (target?: string) =>
  (await svc.control<Invocation[]>('GET', `hub/invocations${target ? `?target=${target}` : ''}`)).filter(
    (entry) => entry.userId === ids.demo,
  );
const requests = (path: string) => svc.control<LoggedRequest[]>('GET', `requests?path=${encodeURIComponent(path)}`);

/** Events of one name that reached the hub's registered handlers. */
let received: { event: string; payload: unknown }[] = [];
const EVENTS = ['NewMessage', 'TypingStarted', 'ConversationMessageCreated'];
let resumes = 0;

async function signInAs(username: string): Promise<SessionAnswer> {
  const session = await svc.session(username);
  storeSession(session as never);
  return session;
}

/** A second person's own connection, to see what the hub sends to others. */
const others: HubConnection[] = [];
async function otherPerson(username: string): Promise<{ connection: HubConnection; seen: { event: string; payload: unknown }[] }> {
  const { accessToken } = await svc.session(username);
  const connection = new HubConnectionBuilder()
    .withUrl(`${svc.origin}/hubs/chat`, { accessTokenFactory: () => accessToken })
    .configureLogging({ log: () => {} })
    .build();
  const seen: { event: string; payload: unknown }[] = [];
  for (const event of EVENTS)
    connection.on(event, (payload) => {
      seen.push({ event, payload });
    });
  await connection.start();
  others.push(connection);
  return { connection, seen };
}

const postMessage = (channelId: string, author: string, content: string) =>
  svc.control('POST', 'messages', { channelId, authorId: ids[author], content });

/** What the hub wrote to the console during a test (it must never hold a token). */
let logged: string[] = [];
let removeRegistration = () => {};
let removeResume = () => {};

beforeAll(async () => {
  Object.assign(ids, await svc.demoIds());
  removeRegistration = setHubEventRegistration((connection) => {
    for (const event of EVENTS)
      connection.on(event, (payload) => {
        received.push({ event, payload });
      });
  });
  removeResume = setResumeStep(() => {
    resumes += 1;
  });
});

afterAll(() => {
  removeRegistration();
  removeResume();
});

beforeEach(async () => {
  logged = [];
  for (const level of ['warn', 'error', 'info', 'log'] as const)
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      logged.push(args.map(String).join(' '));
    });
  received = [];
  resumes = 0;
  await svc.control('DELETE', 'hub/invocations');
  await svc.control('DELETE', 'requests');
  await svc.control('DELETE', 'faults');
  await svc.control('DELETE', 'delays');
  await signInAs('demo');
});

afterEach(async () => {
  await stopHub();
  const secrets = [localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')].filter(Boolean) as string[];
  for (const line of logged) for (const secret of secrets) expect(line).not.toContain(secret);
  vi.restoreAllMocks();
  await Promise.all(others.splice(0).map((c) => c.stop()));
  useConnectionStore.getState().reset();
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe('start, groups and events', () => {
  it('connects, measures the latency, joins the wanted groups and hears their events', async () => {
    await joinServer(ids.deep);
    expect(status()).toBe('connected');
    await joinChannel(ids.general);
    await joinConversation(ids.dm);
    expect(hubGroups()).toMatchObject({
      joinedServerIds: [ids.deep],
      joinedChannelId: ids.general,
      joinedConversationId: ids.dm,
    });
    await until(() => useConnectionStore.getState().latencyMs !== null);
    expect(useConnectionStore.getState().latencyMs).toBeGreaterThanOrEqual(0);

    await postMessage(ids.general, 'ayla', 'hello from ayla');
    await until(() => received.some((r) => r.event === 'NewMessage'));
    expect(received.find((r) => r.event === 'NewMessage')!.payload).toMatchObject({ content: 'hello from ayla', channelId: ids.general });
    // The first connection of this sign-in catches nothing up.
    expect(resumes).toBe(0);
  });

  it('leaves the old channel before joining the new one', async () => {
    await joinServer(ids.deep);
    await joinChannel(ids.general);
    await joinChannel(ids.offTopic);
    const log = (await invocations()).filter((e) => e.target === 'LeaveChannel' || e.target === 'JoinChannel');
    expect(log.map((e) => [e.target, e.arguments[0]])).toEqual([
      ['JoinChannel', ids.general],
      ['LeaveChannel', ids.general],
      ['JoinChannel', ids.offTopic],
    ]);
    expect(hubGroups().joinedChannelId).toBe(ids.offTopic);
  });

  it('shares one start between concurrent callers', async () => {
    await Promise.all([startHub(), startHub(), joinServer(ids.deep), startHub()]);
    expect(status()).toBe('connected');
    expect(await requests('/hubs/chat/negotiate')).toHaveLength(1);
    expect(hubGroups().joinedServerIds).toEqual([ids.deep]);
  });

  it('without a stored token stays disconnected and sends nothing', async () => {
    localStorage.clear();
    await startHub();
    await joinServer(ids.deep);
    expect(status()).toBe('disconnected');
    expect(await requests('/hubs/chat')).toHaveLength(0);
    expect(hubGroups().desiredServerIds).toEqual([ids.deep]);
  });

  it('sends typing signals only while connected', async () => {
    const ayla = await otherPerson('ayla');
    await ayla.connection.invoke('JoinChannel', ids.general);
    await sendTyping(ids.general); // no connection yet: nothing
    await joinServer(ids.deep);
    await joinChannel(ids.general);
    await sendTyping(ids.general);
    await until(() => ayla.seen.some((e) => e.event === 'TypingStarted'));
    expect(ayla.seen.filter((e) => e.event === 'TypingStarted')).toHaveLength(1);
    expect(ayla.seen[0].payload).toMatchObject({ channelId: ids.general, userId: ids.demo });
  });
});

describe('losing and regaining the connection', () => {
  it('reconnects after the service drops the socket and joins every wanted group again', async () => {
    await joinServer(ids.deep);
    await joinChannel(ids.general);
    await joinConversation(ids.dm);
    await svc.control('DELETE', 'hub/invocations');
    const statuses: string[] = [];
    const latencyWhileNotConnected: (number | null)[] = [];
    const unsubscribe = useConnectionStore.subscribe((state) => {
      statuses.push(state.status);
      if (state.status !== 'connected') latencyWhileNotConnected.push(state.latencyMs);
    });

    await svc.control('POST', 'hub/drop', { username: 'demo', allowReconnect: true });
    await until(() => statuses.includes('connecting') && status() === 'connected' && hubGroups().joinedConversationId === ids.dm);
    unsubscribe();
    expect(latencyWhileNotConnected.every((latency) => latency === null)).toBe(true);

    const rejoined = (await invocations()).map((e) => [e.target, e.arguments[0]]);
    expect(rejoined).toEqual(
      expect.arrayContaining([
        ['JoinServer', ids.deep],
        ['JoinChannel', ids.general],
        ['JoinConversation', ids.dm],
      ]),
    );
    expect(resumes).toBe(1);
    // The new transport hears the channel again.
    await postMessage(ids.general, 'ayla', 'after the drop');
    await until(() => received.some((r) => (r.payload as { content?: string }).content === 'after the drop'));
  });

  it('closes for good when the service refuses a reconnect, and forgets the joined groups', async () => {
    await joinServer(ids.deep);
    await svc.control('POST', 'hub/drop', { username: 'demo', allowReconnect: false });
    await until(() => status() === 'disconnected');
    expect(useConnectionStore.getState().latencyMs).toBeNull();
    expect(hubGroups()).toMatchObject({ joinedServerIds: [], desiredServerIds: [ids.deep] });

    // A later join starts a new connection and catches up on what was missed meanwhile.
    await joinServer(ids.owls);
    expect(status()).toBe('connected');
    expect(hubGroups().joinedServerIds.sort()).toEqual([ids.deep, ids.owls].sort());
    expect(resumes).toBe(1);
  });

  it('leaving a server while disconnected forgets it without an invocation', async () => {
    await joinServer(ids.deep);
    await joinServer(ids.owls);
    await svc.control('POST', 'hub/drop', { username: 'demo', allowReconnect: false });
    await until(() => status() === 'disconnected');
    await leaveServer(ids.owls);
    expect(await invocations('LeaveServer')).toHaveLength(0);
    await startHub();
    expect(hubGroups().joinedServerIds).toEqual([ids.deep]);
    expect(await invocations('LeaveServer')).toHaveLength(0);
  });

  it('delivers every event once after a restart', async () => {
    await joinServer(ids.deep);
    await joinChannel(ids.general);
    await restartHub();
    await restartHub();
    expect(status()).toBe('connected');
    expect(hubGroups().joinedChannelId).toBe(ids.general);
    await postMessage(ids.general, 'ayla', 'once only');
    await until(() => received.some((r) => (r.payload as { content?: string }).content === 'once only'));
    await new Promise((r) => setTimeout(r, 150));
    expect(received.filter((r) => (r.payload as { content?: string }).content === 'once only')).toHaveLength(1);
    expect(resumes).toBe(2);
  });

  it('a session the service could not renew shows the connection lost; Reconnect rejoins the wanted groups', async () => {
    await joinServer(ids.deep);
    await joinChannel(ids.general);
    await markConnectionLost();
    expect(status()).toBe('error');
    expect(useConnectionStore.getState().latencyMs).toBeNull();
    expect(hubConnectionState()).toBeNull();
    // The service notices the closed socket a moment later.
    const deadline = Date.now() + 5000;
    while ((await svc.control<{ count: number }>('GET', 'hub/connections')).count !== 0) {
      if (Date.now() > deadline) throw new Error('the service still counts the connection');
      await new Promise((r) => setTimeout(r, 20));
    }
    expect(hubGroups()).toMatchObject({ joinedServerIds: [], desiredServerIds: [ids.deep], desiredChannelId: ids.general });

    await restartHub();
    expect(status()).toBe('connected');
    expect(hubGroups()).toMatchObject({ joinedServerIds: [ids.deep], joinedChannelId: ids.general });
  });

  it('stop forgets the wanted groups; a stop during a start leaves no connection behind', async () => {
    await joinServer(ids.deep);
    await stopHub();
    expect(status()).toBe('disconnected');
    expect(hubGroups().desiredServerIds).toEqual([]);

    await svc.control('POST', 'delays', { path: '/hubs/chat/negotiate', ms: 300, count: 1 });
    const starting = startHub();
    await until(() => status() === 'connecting');
    await stopHub();
    await starting;
    expect(status()).toBe('disconnected');
    expect(hubConnectionState()).toBeNull();
    expect((await svc.control<{ count: number }>('GET', 'hub/connections')).count).toBe(0);
  });
});

describe('tokens and failures at start', () => {
  it('refreshes a token that expires within 60 s before connecting', async () => {
    await svc.control('PUT', 'tokens/lifetime', { accessTokenSeconds: 50 });
    try {
      await signInAs('demo');
    } finally {
      await svc.control('PUT', 'tokens/lifetime', { accessTokenSeconds: 900 });
    }
    await startHub();
    expect(status()).toBe('connected');
    const log = await svc.control<LoggedRequest[]>('GET', 'requests');
    const refresh = log.findIndex((r) => r.path === '/api/auth/refresh');
    const negotiate = log.findIndex((r) => r.path.startsWith('/hubs/chat/negotiate'));
    expect(refresh).toBeGreaterThanOrEqual(0);
    expect(refresh).toBeLessThan(negotiate);
  });

  it('cures an unauthorized start with one refresh', async () => {
    const before = localStorage.getItem('accessToken');
    await svc.control('POST', 'tokens/expire', {});
    await startHub();
    expect(status()).toBe('connected');
    expect(await requests('/api/auth/refresh')).toHaveLength(1);
    expect(localStorage.getItem('accessToken')).not.toBe(before);
  });

  it('ends disconnected when the refresh cannot cure an unauthorized start', async () => {
    await svc.control('POST', 'tokens/expire', { refreshTokens: true });
    await startHub();
    expect(status()).toBe('disconnected');
    expect(useConnectionStore.getState().latencyMs).toBeNull();
    expect(await requests('/api/auth/refresh')).toHaveLength(1);
  });

  it('reports other start failures as an error until a join starts again', async () => {
    await svc.control('POST', 'faults', { path: '/hubs/chat/negotiate', status: 500, count: 1 });
    await startHub();
    expect(status()).toBe('error');
    expect(useConnectionStore.getState().latencyMs).toBeNull();
    expect(logged.some((line) => line.startsWith('[signalr]') && line.includes("Status code '500'"))).toBe(true);
    await joinServer(ids.deep);
    expect(status()).toBe('connected');
  });
});
