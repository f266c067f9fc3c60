import { resolve } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { setDocumentReloader } from '../document';
import { preferencesStore } from '../preferences/store';
import { useAuthStore } from '../session/authStore';
import type { UserRecord } from '../session/types';

// The real local service, started in this test process on a free loopback port with its control interface,
// for tests that talk to it over HTTP and WebSocket. `useLocalService` points the front end at it for a
// whole test file; `signInAs` gives the page a session of any user without a password.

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

export interface LocalService {
  readonly origin: string;
  /** A request to the control interface; answers the parsed JSON body (null when empty), rejects on a status other than 2xx. */
  control<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
  /** A fresh session of a demo user, without the password. */
  session(username: string): Promise<SessionAnswer>;
  /** Ids by name from the control interface's world view. */
  world(): Promise<World>;
  /** The demo world's ids that tests use most: users by user name, and the places below. */
  demoIds(): Promise<DemoIds>;
}

/** The service of a test file, with the front end pointed at it. */
export interface PageService extends LocalService {
  /** Signs the page in as the user (by user name), as a stored session. */
  signInAs(username: string): Promise<UserRecord>;
  /** The ids of the seeded users by user name. */
  userId(username: string): Promise<string>;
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

export interface LocalServiceOptions {
  scenario?: 'demo' | 'empty';
  accessTokenSeconds?: number;
}

export async function startLocalService(options: LocalServiceOptions = {}): Promise<LocalService & { close(): Promise<void> }> {
  const { startService } = (await import(/* @vite-ignore */ SERVICE_ENTRY)) as { startService: StartService };
  const { scenario = 'demo', accessTokenSeconds } = options;
  const running = await startService({ port: 0, scenario, control: true, ...(accessTokenSeconds ? { accessTokenSeconds } : {}) });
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
export function useLocalService(options: LocalServiceOptions | 'demo' | 'empty' = {}): PageService {
  const settings = typeof options === 'string' ? { scenario: options } : options;
  let running: (LocalService & { close(): Promise<void> }) | undefined;
  let restoreReloader = () => {};
  let users: Map<string, string> | null = null;
  const need = () => {
    if (!running) throw new Error('local service not started');
    return running;
  };
  beforeAll(async () => {
    running = await startLocalService(settings);
    window.__VESMARO_CONFIG__ = { serviceOrigin: running.origin };
    restoreReloader = setDocumentReloader(() => {
      throw new Error('unexpected document reload');
    });
    preferencesStore.getState().setLocalePreference('en');
  }, 30_000);
  afterAll(async () => {
    preferencesStore.getState().setLocalePreference('system');
    restoreReloader();
    delete window.__VESMARO_CONFIG__;
    await running?.close();
  });
  const service: PageService = {
    get origin() {
      return need().origin;
    },
    control: (method, path, body) => need().control(method, path, body),
    session: (username) => need().session(username),
    world: () => need().world(),
    demoIds: () => need().demoIds(),
    async signInAs(username) {
      const session = await service.session(username);
      useAuthStore.getState().setAuth(session.user as unknown as UserRecord, session.accessToken, session.refreshToken);
      return session.user as unknown as UserRecord;
    },
    async userId(username) {
      users ??= new Map(
        (await service.control<{ id: string; username: string }[]>('GET', 'users')).map((user) => [user.username, user.id]),
      );
      const id = users.get(username);
      if (!id) throw new Error(`no user ${username}`);
      return id;
    },
  };
  return service;
}
