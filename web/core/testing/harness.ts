import { afterAll, beforeAll, beforeEach, vi, type Mock } from 'vitest';
import { setDocumentReloader } from '../document';
import { useAuthStore } from '../session/authStore';
import { registerRealtimeControl } from '../session/realtime';
import { ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY } from '../session/storage';
import { startTestServer, type TestServer } from './httpServer';

export const TEST_USER = {
  id: 'user-1',
  username: 'ada',
  displayName: 'Ada',
  email: 'ada@example.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
} as const;

export interface Harness {
  readonly server: TestServer;
  reload: Mock<() => void>;
  stopRealtime: Mock<() => unknown>;
  restartRealtime: Mock<() => unknown>;
  /** The session reported the service unreachable (the hub would show the connection as lost). */
  realtimeUnreachable: Mock<() => unknown>;
}

/**
 * Per test file: a loopback server the front end is pointed at, a recorded
 * document reload and recorded hub stop/restart. Storage and the session store
 * start empty for every test.
 */
export function useServiceHarness(): Harness {
  let server: TestServer | undefined;
  const harness: Harness = {
    get server() {
      if (!server) throw new Error('server not started');
      return server;
    },
    reload: vi.fn<() => void>(),
    stopRealtime: vi.fn<() => unknown>(),
    restartRealtime: vi.fn<() => unknown>(),
    realtimeUnreachable: vi.fn<() => unknown>(),
  };
  let restoreReloader = () => {};
  let removeRealtime = () => {};

  beforeAll(async () => {
    server = await startTestServer();
    window.__VESMARO_CONFIG__ = { serviceOrigin: server.origin };
    restoreReloader = setDocumentReloader(() => harness.reload());
    removeRealtime = registerRealtimeControl({
      stop: async () => {
        await harness.stopRealtime();
      },
      restart: async () => {
        await harness.restartRealtime();
      },
      unreachable: async () => {
        await harness.realtimeUnreachable();
      },
    });
  });

  afterAll(async () => {
    restoreReloader();
    removeRealtime();
    delete window.__VESMARO_CONFIG__;
    await server?.close();
  });

  beforeEach(() => {
    server?.reset();
    window.localStorage.clear();
    window.sessionStorage.clear();
    useAuthStore.setState({ user: null, isAuthenticated: false });
    harness.reload.mockReset();
    harness.stopRealtime.mockReset();
    harness.restartRealtime.mockReset();
    harness.realtimeUnreachable.mockReset();
  });

  return harness;
}

export function storeTokens(accessToken: string | null, refreshToken: string | null, user: unknown = TEST_USER): void {
  if (accessToken !== null) window.localStorage.setItem(ACCESS_TOKEN_KEY, accessToken);
  if (refreshToken !== null) window.localStorage.setItem(REFRESH_TOKEN_KEY, refreshToken);
  window.localStorage.setItem(USER_KEY, JSON.stringify(user));
}

export function storedTokens(): { accessToken: string | null; refreshToken: string | null; user: string | null } {
  return {
    accessToken: window.localStorage.getItem(ACCESS_TOKEN_KEY),
    refreshToken: window.localStorage.getItem(REFRESH_TOKEN_KEY),
    user: window.localStorage.getItem(USER_KEY),
  };
}
