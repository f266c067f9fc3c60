import { resolve } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setDocumentReloader } from '../document';
import { preferencesStore } from '../preferences/store';
import { useAuthStore } from '../session/authStore';
import { signIn } from '../session/signIn';
import { describeError } from './errors';
import { inviteApi } from './modules/invites';
import { serverApi } from './modules/servers';
import { userApi } from './modules/users';

// The client against the local service: sign-in, short-lived tokens renewed
// before use, and the service's error codes turned into texts.

interface RunningService {
  origin: string;
  close(): Promise<void>;
}
type StartService = (options: { port: number; scenario: 'demo'; accessTokenSeconds: number }) => Promise<RunningService>;

// Loaded by address so that the page's type check does not take in the service's sources.
const SERVICE_ENTRY: string = resolve(__dirname, '../../../devservice/src/index.ts');

let svc: RunningService | undefined;
let restoreReloader = () => {};
let reloads = 0;

beforeAll(async () => {
  const { startService } = (await import(/* @vite-ignore */ SERVICE_ENTRY)) as { startService: StartService };
  svc = await startService({ port: 0, scenario: 'demo', accessTokenSeconds: 30 });
  window.__VESMARO_CONFIG__ = { serviceOrigin: svc.origin };
  restoreReloader = setDocumentReloader(() => {
    reloads += 1;
  });
  preferencesStore.getState().setLocalePreference('en');
}, 30_000);

afterAll(async () => {
  preferencesStore.getState().setLocalePreference('system');
  restoreReloader();
  delete window.__VESMARO_CONFIG__;
  await svc?.close();
});

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  reloads = 0;
});

describe('against the local service', () => {
  it('signs in and keeps working while every request needs a renewed token', async () => {
    await signIn('demo', 'vesmaro-demo');
    const firstRefresh = localStorage.getItem('refreshToken');

    const [servers, me] = await Promise.all([serverApi.getAll<{ name: string }>(), userApi.getMe(), serverApi.getAll()]);

    expect(servers.map((s) => s.name)).toContain('Deep Circuit');
    expect(me.username).toBe('demo');
    // 30 s tokens are inside the 45 s threshold: one shared, rotated refresh served all three
    expect(localStorage.getItem('refreshToken')).not.toBe(firstRefresh);
    expect(reloads).toBe(0);
  });

  it.each([
    { name: 'a wrong password', call: () => signIn('demo', 'wrong-password'), text: 'The username or password is incorrect.' },
    {
      name: 'joining a server already joined',
      call: async () => {
        await signIn('demo', 'vesmaro-demo');
        return inviteApi.join('deepcircuit');
      },
      text: 'You are already a member of this server.',
    },
  ])('describes $name', async ({ call, text }) => {
    const error = await call().then(
      () => null,
      (e: unknown) => e,
    );
    expect(describeError(error)).toBe(text);
    expect(reloads).toBe(0);
  });
});
