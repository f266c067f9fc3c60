import { resolve } from 'node:path';
import { afterAll, beforeAll } from 'vitest';

// The real local service, started in this test process on a free loopback port with its control
// interface, for tests that talk to it over HTTP and WebSocket.

export interface LocalService {
  readonly origin: string;
  /** A request to the control interface; answers the parsed JSON body (null when empty). */
  control<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
  /** A fresh session of a demo user, without the password. */
  session(username: string): Promise<SessionAnswer>;
  /** Ids by name from the control interface's world view. */
  world(): Promise<World>;
  /** The demo world's ids that tests use most: users by user name, and the places below. */
  demoIds(): Promise<DemoIds>;
}

export type DemoIds = Record<string, string> & {
  /** Servers Deep Circuit and Night Owls; Deep Circuit's #general and #off-topic; demo's direct conversation with ayla. */
  deep: string;
  owls: string;
  general: string;
  offTopic: string;
  dm: string;
};

function demoIdsOf(world: World): DemoIds {
  const ids: Record<string, string> = {};
  for (const user of world.users) ids[user.username] = user.id;
  const deep = world.servers.find((s) => s.name === 'Deep Circuit')!;
  const channel = (name: string) => deep.channels.find((c) => c.name === name)!.id;
  return {
    ...ids,
    deep: deep.id,
    owls: world.servers.find((s) => s.name === 'Night Owls')!.id,
    general: channel('general'),
    offTopic: channel('off-topic'),
    dm: world.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(ids.ayla) && c.memberIds.includes(ids.demo))!.id,
  };
}

export interface SessionAnswer {
  accessToken: string;
  refreshToken: string;
  user: { id: string; username: string; displayName: string } & Record<string, unknown>;
}

export interface World {
  users: { id: string; username: string }[];
  servers: { id: string; name: string; channels: { id: string; name: string; type: string }[] }[];
  conversations: { id: string; type: string; name: string | null; memberIds: string[] }[];
}

interface RunningService {
  origin: string;
  close(): Promise<void>;
}
type StartService = (options: {
  port: number;
  scenario: 'demo' | 'empty';
  control: boolean;
  accessTokenSeconds?: number;
}) => Promise<RunningService>;

// Loaded by address so that the page's type check does not take in the service's sources.
const SERVICE_ENTRY: string = resolve(__dirname, '../../../devservice/src/index.ts');

export async function startLocalService(options: { accessTokenSeconds?: number } = {}): Promise<LocalService & { close(): Promise<void> }> {
  const { startService } = (await import(/* @vite-ignore */ SERVICE_ENTRY)) as { startService: StartService };
  const running = await startService({ port: 0, scenario: 'demo', control: true, ...options });
  const control = async <T>(method: string, path: string, body?: unknown): Promise<T> => {
    const response = await fetch(`${running.origin}/__control/${path}`, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`control ${method} ${path}: ${response.status} ${text}`);
    return (text ? JSON.parse(text) : null) as T;
  };
  return {
    origin: running.origin,
    control,
    session: (username) => control<SessionAnswer>('POST', 'sessions', { username }),
    world: () => control<World>('GET', 'world'),
    demoIds: async () => demoIdsOf(await control<World>('GET', 'world')),
    close: () => running.close(),
  };
}

/** Per test file: the local service for the whole file, the front end pointed at it. */
export function useLocalService(options: { accessTokenSeconds?: number } = {}): LocalService {
  let running: (LocalService & { close(): Promise<void> }) | undefined;
  const need = () => {
    if (!running) throw new Error('local service not started');
    return running;
  };
  beforeAll(async () => {
    running = await startLocalService(options);
    window.__VESMARO_CONFIG__ = { serviceOrigin: running.origin };
  }, 30_000);
  afterAll(async () => {
    delete window.__VESMARO_CONFIG__;
    await running?.close();
  });
  return {
    get origin() {
      return need().origin;
    },
    control: (method, path, body) => need().control(method, path, body),
    session: (username) => need().session(username),
    world: () => need().world(),
    demoIds: () => need().demoIds(),
  };
}
