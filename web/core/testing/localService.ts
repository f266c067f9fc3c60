import { resolve } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { setDocumentReloader } from '../document';
import { preferencesStore } from '../preferences/store';
import { useAuthStore } from '../session/authStore';
import type { UserRecord } from '../session/types';

// The real local service, started in-process for a test file with its control interface. The front end is
// pointed at it; `signInAs` gives the page a session of any user without a password.

interface RunningService {
  origin: string;
  close(): Promise<void>;
}
type StartService = (options: {
  port: number;
  scenario: 'demo' | 'empty';
  control: boolean;
}) => Promise<RunningService>;

// Loaded by address so that the page's type check does not take in the service's sources.
const SERVICE_ENTRY: string = resolve(__dirname, '../../../devservice/src/index.ts');

export interface LocalService {
  readonly origin: string;
  /** A request to the control interface; rejects on a status other than 2xx. */
  control<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
  /** Signs the page in as the user (by user name), as a stored session. */
  signInAs(username: string): Promise<UserRecord>;
  /** The ids of the seeded users by user name. */
  userId(username: string): Promise<string>;
}

export function useLocalService(scenario: 'demo' | 'empty' = 'demo'): LocalService {
  let svc: RunningService | undefined;
  let restoreReloader = () => {};
  let users: Map<string, string> | null = null;

  beforeAll(async () => {
    const { startService } = (await import(/* @vite-ignore */ SERVICE_ENTRY)) as { startService: StartService };
    svc = await startService({ port: 0, scenario, control: true });
    window.__VESMARO_CONFIG__ = { serviceOrigin: svc.origin };
    restoreReloader = setDocumentReloader(() => {
      throw new Error('unexpected document reload');
    });
    preferencesStore.getState().setLocalePreference('en');
  }, 30_000);

  afterAll(async () => {
    preferencesStore.getState().setLocalePreference('system');
    restoreReloader();
    delete window.__VESMARO_CONFIG__;
    await svc?.close();
  });

  const service: LocalService = {
    get origin() {
      if (!svc) throw new Error('service not started');
      return svc.origin;
    },
    async control<T>(method: string, path: string, body?: unknown): Promise<T> {
      const response = await fetch(`${service.origin}/__control/${path}`, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      if (!response.ok) throw new Error(`control ${method} ${path}: ${response.status} ${text}`);
      return (text ? JSON.parse(text) : undefined) as T;
    },
    async signInAs(username: string) {
      const session = await service.control<{ accessToken: string; refreshToken: string; user: UserRecord }>('POST', 'sessions', {
        username,
      });
      useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
      return session.user;
    },
    async userId(username: string) {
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
