import { afterEach, describe, expect, it, vi } from 'vitest';
import { TEST_USER, useServiceHarness } from '../core/testing/harness';
import { tokenExpiringIn } from '../core/testing/httpServer';
import { useAuthStore } from '../core/session/authStore';
import { clearSession, getValidAccessToken } from '../core/session/session';
import { localStorageRefreshTokens, setRefreshTokenStore } from '../core/session/refreshTokenStore';
import { normaliseUser } from '../core/session/types';
import { signOut } from '../core/session/signOut';
import { installKeyringRefreshTokens } from './keyringRefreshTokens';
import { fakeKeyringHost, type FakeKeyringHost } from './testing/fakeKeyringHost';

// The session of the front end with the desktop host's keyring behind it, against a loopback service.
const harness = useServiceHarness();
const user = normaliseUser({ ...TEST_USER });
let host: FakeKeyringHost | undefined;

afterEach(() => {
  host?.uninstall();
  host = undefined;
  setRefreshTokenStore(localStorageRefreshTokens);
});

function serviceRefreshingTo(refreshToken: string) {
  harness.server.setHandler((r) =>
    r.path === '/api/auth/refresh' ? { body: { accessToken: tokenExpiringIn(3600, 'fresh'), refreshToken, user: TEST_USER } } : undefined,
  );
}

const refreshTokensSent = () => harness.server.requestsTo('/auth/refresh').map((r) => (r.body as { token: string }).token);

function startDesktop(keyringItem: string | null = null, available = true) {
  host = fakeKeyringHost(keyringItem);
  host.available = available;
  host.install();
  const onUnavailable = vi.fn();
  const store = installKeyringRefreshTokens(onUnavailable)!;
  return { store, onUnavailable, host };
}

describe('the session in the desktop host', () => {
  it('signs in, refreshes and signs out with the refresh token only in the keyring', async () => {
    const { store, host } = startDesktop();
    useAuthStore.getState().setAuth(user, tokenExpiringIn(10), 'refresh-1');
    expect(localStorage.getItem('accessToken')).not.toBeNull();
    expect(localStorage.getItem('refreshToken')).toBeNull();
    await store.settled();
    expect(host.item).toBe('refresh-1');

    serviceRefreshingTo('refresh-2');
    const renewed = await getValidAccessToken();
    expect(renewed).toBe(localStorage.getItem('accessToken'));
    expect(refreshTokensSent()).toEqual(['refresh-1']);
    await store.settled();
    expect(host.item).toBe('refresh-2');
    expect(localStorage.getItem('refreshToken')).toBeNull();

    await signOut();
    await store.settled();
    expect(host.item).toBeNull();
  });

  it('after a restart restores the session and refreshes with the token from the keyring', async () => {
    localStorage.setItem('accessToken', tokenExpiringIn(5));
    localStorage.setItem('user', JSON.stringify(TEST_USER));
    startDesktop('kept-refresh');
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().isAuthenticated).toBe(true);

    serviceRefreshingTo('next-refresh');
    const tokens = await Promise.all([getValidAccessToken(), getValidAccessToken(), getValidAccessToken()]);
    expect(new Set(tokens).size).toBe(1);
    expect(refreshTokensSent()).toEqual(['kept-refresh']);
  });

  it('moves an old local-storage refresh token into the keyring and refreshes with it', async () => {
    localStorage.setItem('accessToken', tokenExpiringIn(5));
    localStorage.setItem('refreshToken', 'old-refresh');
    localStorage.setItem('user', JSON.stringify(TEST_USER));
    const { store, host } = startDesktop();
    serviceRefreshingTo('new-refresh');
    await getValidAccessToken();
    expect(refreshTokensSent()).toEqual(['old-refresh']);
    await store.settled();
    expect(host.item).toBe('new-refresh');
    expect(localStorage.getItem('refreshToken')).toBeNull();
  });

  it('without a keyring signs in and refreshes from memory, says so once and never writes local storage', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const { store, onUnavailable } = startDesktop(null, false);
    useAuthStore.getState().setAuth(user, tokenExpiringIn(10), 'refresh-1');
    await store.settled();
    serviceRefreshingTo('refresh-2');
    await getValidAccessToken();
    await getValidAccessToken({ forceRefresh: true });
    expect(refreshTokensSent()).toEqual(['refresh-1', 'refresh-2']);
    expect(onUnavailable).toHaveBeenCalledTimes(1);
    expect(setItem.mock.calls.map(([key]) => key)).not.toContain('refreshToken');
    setItem.mockRestore();
  });

  it('an ended session leaves no token behind in the keyring, even with a write still running', async () => {
    const { store, host } = startDesktop();
    host.delays.secret_set = 20;
    useAuthStore.getState().setAuth(user, tokenExpiringIn(3600), 'refresh-1');
    clearSession();
    await store.settled();
    expect(host.item).toBeNull();
    await expect(getValidAccessToken({ forceRefresh: true })).resolves.toBeNull();
  });
});

describe('the session in a plain browser', () => {
  it('keeps the refresh token in local storage as before', async () => {
    expect(installKeyringRefreshTokens(vi.fn())).toBeNull();
    useAuthStore.getState().setAuth(user, tokenExpiringIn(10), 'refresh-1');
    expect(localStorage.getItem('refreshToken')).toBe('refresh-1');
    serviceRefreshingTo('refresh-2');
    await getValidAccessToken();
    expect(refreshTokensSent()).toEqual(['refresh-1']);
    expect(localStorage.getItem('refreshToken')).toBe('refresh-2');
    clearSession();
    expect(localStorage.getItem('refreshToken')).toBeNull();
  });
});
