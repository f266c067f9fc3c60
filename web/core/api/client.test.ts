import { describe, expect, it, vi } from 'vitest';
import { TEST_USER, storeTokens, storedTokens, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn, type RecordedRequest, type Reply } from '../testing/httpServer';
import { refreshSession, runRefresh } from '../session/session';
import { serverApi } from './modules/servers';
import { userApi } from './modules/users';
import { authApi } from './modules/auth';

const harness = useServiceHarness();

/** Answers refreshes with a new session after a short delay, everything else with `other`. */
function refreshingService(other: (r: RecordedRequest, fresh: string) => Reply | undefined = () => undefined) {
  const fresh = tokenExpiringIn(3600, 'fresh');
  harness.server.setHandler((r) => {
    if (r.path === '/api/auth/refresh') {
      return { delayMs: 30, body: { accessToken: fresh, refreshToken: 'refresh-2', user: TEST_USER } };
    }
    return other(r, fresh);
  });
  return fresh;
}

const refreshes = () => harness.server.requestsTo('/auth/refresh');

describe('token refresh before a request', () => {
  it('shares one refresh among ten concurrent requests and sends the new token with each', async () => {
    storeTokens(tokenExpiringIn(20), 'refresh-1');
    const fresh = refreshingService();

    await Promise.all(Array.from({ length: 10 }, (_, i) => serverApi.getServer(`s${i}`)));

    expect(refreshes()).toHaveLength(1);
    expect(refreshes()[0]).toMatchObject({ method: 'POST', body: { token: 'refresh-1' }, authorization: null });
    const sent = harness.server.requests.filter((r) => r.path.startsWith('/api/servers/'));
    expect(sent).toHaveLength(10);
    expect(new Set(sent.map((r) => r.authorization))).toEqual(new Set([`Bearer ${fresh}`]));
    expect(storedTokens()).toMatchObject({ accessToken: fresh, refreshToken: 'refresh-2' });
  });

  it.each([
    { secondsLeft: 40, refreshed: true },
    { secondsLeft: 50, refreshed: false },
  ])('a token with $secondsLeft s left is refreshed first: $refreshed', async ({ secondsLeft, refreshed }) => {
    const old = tokenExpiringIn(secondsLeft);
    storeTokens(old, 'refresh-1');
    const fresh = refreshingService();

    await userApi.getMe();

    expect(refreshes()).toHaveLength(refreshed ? 1 : 0);
    expect(harness.server.requestsTo('/users/me')[0].authorization).toBe(`Bearer ${refreshed ? fresh : old}`);
  });

  it('keeps the token and the session rules to the service: an absolute address elsewhere gets neither', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler((r) => (r.authorization ? undefined : { status: 401, body: {} }));
    const elsewhere = harness.server.origin.replace('127.0.0.1', 'localhost');
    const { api } = await import('./client');
    await expect(api.get(`${elsewhere}/api/users/me`)).rejects.toMatchObject({ response: { status: 401 } });
    await api.get('/users/me');
    expect(harness.server.requestsTo('/users/me').map((r) => r.authorization !== null)).toEqual([false, true]);
    expect(refreshes()).toHaveLength(0);
    expect(harness.reload).not.toHaveBeenCalled();
  });

  it('sends a token without a readable expiry as it is and never refreshes it in advance', async () => {
    storeTokens('opaque-token', 'refresh-1');
    refreshingService();
    await userApi.getMe();
    expect(refreshes()).toHaveLength(0);
    expect(harness.server.requestsTo('/users/me')[0].authorization).toBe('Bearer opaque-token');
  });
});

describe('single-flight refresh and the restart wish', () => {
  it('restarts the hub once when a pending refresh is joined by a caller that asks for it', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    refreshingService();

    const first = runRefresh();
    const second = runRefresh({ restartRealtime: true });
    expect(second).toBe(first);
    await Promise.all([first, second]);

    expect(refreshes()).toHaveLength(1);
    expect(harness.restartRealtime).toHaveBeenCalledTimes(1);

    await refreshSession();
    expect(refreshes()).toHaveLength(2);
    expect(harness.restartRealtime).toHaveBeenCalledTimes(1);
  });

  it('forgets the wish of a failed refresh and keeps the stored tokens', async () => {
    const access = tokenExpiringIn(3600);
    storeTokens(access, 'refresh-1');
    harness.server.setHandler(() => ({ status: 503, body: {} }));

    await expect(refreshSession({ restartRealtime: true })).resolves.toBeNull();
    expect(storedTokens()).toMatchObject({ accessToken: access, refreshToken: 'refresh-1' });

    refreshingService();
    await expect(refreshSession()).resolves.not.toBeNull();
    expect(harness.restartRealtime).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'without tokens', body: { user: TEST_USER } },
    { name: 'with an empty access token', body: { accessToken: ' ', refreshToken: 'r', user: TEST_USER } },
  ])('treats an answer $name as a failed refresh', async ({ body }) => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => ({ body }));
    await expect(refreshSession()).resolves.toBeNull();
    expect(storedTokens()).toMatchObject({ accessToken: 'access-1', refreshToken: 'refresh-1' });
  });

  it('sends nothing when no refresh token is stored', async () => {
    storeTokens('access-1', null);
    await expect(refreshSession({ restartRealtime: true })).resolves.toBeNull();
    expect(harness.server.requests).toHaveLength(0);
  });
});

describe('response step', () => {
  it('cures a 401 with one refresh and repeats the request with the new token', async () => {
    const old = tokenExpiringIn(3600);
    storeTokens(old, 'refresh-1');
    refreshingService((r, fresh) => (r.authorization === `Bearer ${fresh}` ? { body: { id: 'me' } } : { status: 401, body: {} }));

    await expect(userApi.getMe()).resolves.toEqual({ id: 'me' });

    expect(refreshes()).toHaveLength(1);
    expect(harness.server.requestsTo('/users/me').map((r) => r.authorization)).toEqual([
      `Bearer ${old}`,
      `Bearer ${storedTokens().accessToken}`,
    ]);
    expect(harness.restartRealtime).toHaveBeenCalledTimes(1);
    expect(harness.reload).not.toHaveBeenCalled();
  });

  it('reports a repeated 401 as one error after exactly one refresh', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    refreshingService(() => ({ status: 401, body: { code: 'auth.authentication_required' } }));

    await expect(userApi.getMe()).rejects.toMatchObject({ response: { status: 401 } });

    expect(refreshes()).toHaveLength(1);
    expect(harness.server.requestsTo('/users/me')).toHaveLength(2);
    expect(harness.reload).not.toHaveBeenCalled();
  });

  it('ends the session with a reload when a 401 cannot be cured', async () => {
    storeTokens(tokenExpiringIn(3600), null);
    sessionStorage.setItem('vesmaro.voice.resume', '{"scope":"channel","roomId":"c1","serverId":"s1"}');
    harness.server.setHandler(() => ({ status: 401, body: {} }));
    const settled = vi.fn();

    void userApi.getMe().then(settled, settled);

    await vi.waitFor(() => expect(harness.reload).toHaveBeenCalledTimes(1));
    expect(harness.stopRealtime).toHaveBeenCalledTimes(1);
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
    expect(sessionStorage.getItem('vesmaro.voice.resume')).toBeNull();
    expect(refreshes()).toHaveLength(0);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(settled).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'refresh', call: () => authApi.refresh('refresh-1') },
    { name: 'login', call: () => authApi.login('ada', 'wrong') },
    { name: 'exchangeHandoff', call: () => authApi.exchangeHandoff('h1') },
  ])('answers a 401 of $name to its caller without a refresh', async ({ call }) => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler(() => ({ status: 401, body: { code: 'auth.invalid_credentials' } }));
    await expect(call()).rejects.toMatchObject({ response: { status: 401 } });
    expect(harness.server.requests).toHaveLength(1);
    expect(harness.reload).not.toHaveBeenCalled();
  });

  it.each([
    { status: 403, message: 'Hesabın platform genelinde kısıtlanmış.', ends: true },
    { status: 403, message: 'Your account is suspended platform-wide.', ends: true },
    { status: 400, message: 'Hesabın platform genelinde kısıtlanmış.', ends: false },
    { status: 403, message: 'You do not have permission.', ends: false },
  ])('status $status with "$message" ends the session: $ends', async ({ status, message, ends }) => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler(() => ({ status, body: { message } }));

    await expect(serverApi.getAll()).rejects.toMatchObject({ response: { status } });

    expect(harness.reload).toHaveBeenCalledTimes(ends ? 1 : 0);
    expect(harness.stopRealtime).toHaveBeenCalledTimes(ends ? 1 : 0);
    expect(storedTokens().accessToken === null).toBe(ends);
  });
});

describe('a refresh the service cannot answer while curing a 401', () => {
  it('ends the session the first time; again within a minute it keeps the session and shows the connection as lost', async () => {
    harness.server.setHandler((r) => (r.path === '/api/auth/refresh' ? { status: 503, body: {} } : { status: 401, body: {} }));

    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    void userApi.getMe();
    await vi.waitFor(() => expect(harness.reload).toHaveBeenCalledTimes(1));
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });

    // Signed in again, and the service still cannot renew: no second reload.
    const access = tokenExpiringIn(3600);
    storeTokens(access, 'refresh-2');
    await expect(userApi.getMe()).rejects.toMatchObject({ response: { status: 503 } });
    expect(harness.reload).toHaveBeenCalledTimes(1);
    expect(harness.realtimeUnreachable).toHaveBeenCalledTimes(1);
    expect(storedTokens()).toMatchObject({ accessToken: access, refreshToken: 'refresh-2' });

    // A minute later it counts as a first failure again.
    sessionStorage.setItem('vesmaro.session.refreshOutageAt', String(Date.now() - 61_000));
    void userApi.getMe();
    await vi.waitFor(() => expect(harness.reload).toHaveBeenCalledTimes(2));
    expect(refreshes()).toHaveLength(3);
  });

  it('lets a request made for a session that has since been signed out fail without ending anything', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler((r) => {
      if (r.path !== '/api/auth/refresh') return { status: 401, body: {} };
      localStorage.clear(); // signed out while the refresh was on its way
      return { body: { accessToken: 'access-2', refreshToken: 'refresh-2', user: TEST_USER } };
    });
    await expect(userApi.getMe()).rejects.toMatchObject({ response: { status: 401 } });
    expect(harness.reload).not.toHaveBeenCalled();
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
  });
});
