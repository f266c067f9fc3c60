import { afterEach, describe, expect, it, vi } from 'vitest';
import { TEST_USER, storeTokens, storedTokens, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn } from '../testing/httpServer';
import { useAuthStore } from './authStore';
import { ADOPT_WAIT_MS, REFRESH_LOCK_NAME, runRefresh } from './refresh';
import { signOut } from './signOut';

// One document stands for both tabs here: "the other tab" is whatever writes local storage (and sends the
// storage event a real other tab would cause) while this one refreshes. Two real tabs: tests/e2e/browser.

const harness = useServiceHarness();

function otherTabStores(accessToken: string, refreshToken: string, user: unknown = TEST_USER) {
  localStorage.setItem('accessToken', accessToken);
  localStorage.setItem('refreshToken', refreshToken);
  localStorage.setItem('user', JSON.stringify(user));
  window.dispatchEvent(new StorageEvent('storage', { key: 'refreshToken', newValue: refreshToken, storageArea: localStorage }));
}

const spent = { status: 401, body: { code: 'auth.refresh_token_invalid' } };

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('a refresh answer is stored only for the session it was asked for', () => {
  it('drops the answer when the session was signed out during the exchange', async () => {
    storeTokens('access-1', 'refresh-1');
    useAuthStore.setState({ user: { ...TEST_USER }, isAuthenticated: true });
    harness.server.setHandler(() => {
      // sign-out while the service answers
      void signOut();
      return { delayMs: 20, body: { accessToken: 'access-2', refreshToken: 'refresh-2', user: TEST_USER } };
    });

    await expect(runRefresh({ restartRealtime: true })).resolves.toEqual({ kind: 'superseded' });

    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(harness.restartRealtime).not.toHaveBeenCalled();
  });

  it('drops the answer when another account signed in meanwhile, and keeps that account', async () => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => {
      otherTabStores('access-b', 'refresh-b', { ...TEST_USER, id: 'user-b' });
      return { body: { accessToken: 'access-2', refreshToken: 'refresh-2', user: TEST_USER } };
    });

    await expect(runRefresh()).resolves.toEqual({ kind: 'superseded' });
    expect(storedTokens()).toMatchObject({ accessToken: 'access-b', refreshToken: 'refresh-b' });
  });
});

describe('a refused exchange and tabs without Web Locks', () => {
  it('adopts the tokens another tab stored after it spent the same refresh token first', async () => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => {
      otherTabStores('access-2', 'refresh-2');
      return spent;
    });

    const outcome = await runRefresh();

    expect(outcome).toMatchObject({
      kind: 'adopted',
      session: { accessToken: 'access-2', refreshToken: 'refresh-2', user: { id: TEST_USER.id } },
    });
    expect(storedTokens()).toMatchObject({ accessToken: 'access-2', refreshToken: 'refresh-2' });
  });

  it('waits for the other tab whose answer arrives after this refusal', async () => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => {
      setTimeout(() => otherTabStores('access-2', 'refresh-2'), 150);
      return spent;
    });

    await expect(runRefresh()).resolves.toMatchObject({ kind: 'adopted', session: { refreshToken: 'refresh-2' } });
  });

  it('counts the refusal when no other tab stores anything in time', async () => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => spent);
    const started = Date.now();

    await expect(runRefresh()).resolves.toMatchObject({ kind: 'rejected' });

    expect(Date.now() - started).toBeGreaterThanOrEqual(ADOPT_WAIT_MS - 50);
    expect(storedTokens()).toMatchObject({ accessToken: 'access-1', refreshToken: 'refresh-1' });
  });

  it('does not adopt a session of another account', async () => {
    storeTokens('access-1', 'refresh-1');
    harness.server.setHandler(() => {
      otherTabStores('access-b', 'refresh-b', { ...TEST_USER, id: 'user-b' });
      return spent;
    });
    await expect(runRefresh()).resolves.toEqual({ kind: 'superseded' });
  });
});

describe('tabs with Web Locks', () => {
  /** A lock manager whose lock another tab holds first, rotating the tokens while it does. */
  function locksHeldByAnotherTab(rotate: () => void) {
    const names: string[] = [];
    vi.stubGlobal('navigator', {
      ...navigator,
      locks: {
        async request<T>(name: string, work: () => Promise<T>): Promise<T> {
          names.push(name);
          rotate();
          return work();
        },
      },
    });
    return names;
  }

  it('takes the tokens the tab holding the lock stored, without sending the spent token', async () => {
    storeTokens(tokenExpiringIn(10), 'refresh-1');
    const names = locksHeldByAnotherTab(() => otherTabStores('access-2', 'refresh-2'));

    await expect(runRefresh({ restartRealtime: true })).resolves.toMatchObject({ kind: 'adopted', session: { accessToken: 'access-2' } });

    expect(names).toEqual([REFRESH_LOCK_NAME]);
    expect(harness.server.requestsTo('/auth/refresh')).toHaveLength(0);
    // New tokens for this tab's hub, like after its own refresh.
    expect(harness.restartRealtime).toHaveBeenCalledTimes(1);
  });

  it('refreshes under the lock when nobody renewed the session meanwhile', async () => {
    storeTokens(tokenExpiringIn(10), 'refresh-1');
    locksHeldByAnotherTab(() => undefined);
    harness.server.setHandler(() => ({ body: { accessToken: 'access-2', refreshToken: 'refresh-2', user: TEST_USER } }));

    await expect(runRefresh()).resolves.toMatchObject({ kind: 'renewed' });
    expect(harness.server.requestsTo('/auth/refresh').map((r) => r.body)).toEqual([{ token: 'refresh-1' }]);
    expect(storedTokens()).toMatchObject({ accessToken: 'access-2', refreshToken: 'refresh-2' });
  });

  it("adopts after a refusal too: the other tab's tokens may reach local storage after its lock is released", async () => {
    storeTokens(tokenExpiringIn(10), 'refresh-1');
    locksHeldByAnotherTab(() => undefined);
    harness.server.setHandler(() => {
      setTimeout(() => otherTabStores('access-2', 'refresh-2'), 100);
      return spent;
    });
    await expect(runRefresh()).resolves.toMatchObject({ kind: 'adopted', session: { refreshToken: 'refresh-2' } });
  });

  it.each([
    { name: 'no answer', reply: null, kind: 'unreachable' },
    { name: 'a 503', reply: { status: 503, body: {} }, kind: 'unreachable' },
    { name: 'a 200 without tokens', reply: { body: { user: TEST_USER } }, kind: 'unreachable' },
    { name: 'a 400', reply: { status: 400, body: { code: 'auth.refresh_token_invalid' } }, kind: 'rejected' },
  ])('tells $name apart: $kind', async ({ reply, kind }) => {
    storeTokens('access-1', 'refresh-1');
    locksHeldByAnotherTab(() => undefined);
    if (reply === null) window.__VESMARO_CONFIG__ = { serviceOrigin: 'http://127.0.0.1:9' };
    else harness.server.setHandler(() => reply);
    try {
      await expect(runRefresh()).resolves.toMatchObject({ kind });
    } finally {
      window.__VESMARO_CONFIG__ = { serviceOrigin: harness.server.origin };
    }
  });
});
