import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localStorageRefreshTokens, refreshTokenStore, setRefreshTokenStore } from '../core/session/refreshTokenStore';
import { createKeyringRefreshTokenStore, installKeyringRefreshTokens } from './keyringRefreshTokens';
import { fakeKeyringHost, type FakeKeyringHost } from './testing/fakeKeyringHost';

let host: FakeKeyringHost;

beforeEach(() => {
  localStorage.clear();
  host = fakeKeyringHost();
  host.install();
});

afterEach(() => {
  host.uninstall();
  setRefreshTokenStore(localStorageRefreshTokens);
});

describe('keyring refresh-token store', () => {
  it('writes, reads and deletes through the keyring and never through local storage', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn() });
    store.write('  token-1 ');
    expect(store.read()).toBe('token-1');
    await store.settled();
    expect(host.item).toBe('token-1');
    store.remove();
    expect(store.read()).toBeNull();
    await store.settled();
    expect(host.item).toBeNull();
    expect(setItem).not.toHaveBeenCalled();
    setItem.mockRestore();
  });

  it('reads the token a previous run left in the keyring', async () => {
    host.item = 'from-last-run';
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn(), preload: true });
    await expect(Promise.resolve(store.read())).resolves.toBe('from-last-run');
    expect(host.calls.filter((c) => c === 'secret_get')).toHaveLength(1);
  });

  it('keeps a write made while the keyring was still answering the first read', async () => {
    host.item = 'old';
    host.delays.secret_get = 20;
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn(), preload: true });
    store.write('new');
    await store.settled();
    expect(store.read()).toBe('new');
    expect(host.item).toBe('new');
  });

  it('keeps the order of a slow write and the delete that follows it', async () => {
    host.delays.secret_set = 30;
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn() });
    store.write('signed-in');
    store.remove();
    await store.settled();
    expect(host.item).toBeNull();
    store.remove();
    store.write('signed-in-again');
    await store.settled();
    expect(host.item).toBe('signed-in-again');
  });

  it('sends the delete at once when earlier calls are still running, so a reload cannot drop it', async () => {
    host.delays.secret_set = 30;
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn() });
    store.write('t');
    store.remove();
    expect(host.calls).toContain('secret_delete');
    await store.settled();
  });
});

describe('an old refresh token in local storage', () => {
  it('moves into the keyring and leaves local storage', async () => {
    localStorage.setItem('refreshToken', ' legacy ');
    const store = createKeyringRefreshTokenStore({ onUnavailable: vi.fn(), preload: true });
    expect(store.read()).toBe('legacy');
    await store.settled();
    expect(host.item).toBe('legacy');
    expect(localStorage.getItem('refreshToken')).toBeNull();
    expect(host.calls).not.toContain('secret_get');
  });

  it('without a keyring stays in memory for this run and still leaves local storage', async () => {
    host.available = false;
    localStorage.setItem('refreshToken', 'legacy');
    const onUnavailable = vi.fn();
    const store = createKeyringRefreshTokenStore({ onUnavailable });
    await store.settled();
    expect(store.read()).toBe('legacy');
    expect(localStorage.getItem('refreshToken')).toBeNull();
    expect(onUnavailable).toHaveBeenCalledTimes(1);
  });
});

describe('without a usable keyring', () => {
  it.each([
    ['a failed write', (store: ReturnType<typeof createKeyringRefreshTokenStore>) => store.write('t1')],
    ['a failed first read', (store: ReturnType<typeof createKeyringRefreshTokenStore>) => void store.read()],
  ])('after %s: memory only, one notice, no more writes to the keyring', async (_name, first) => {
    host.available = false;
    const onUnavailable = vi.fn();
    const store = createKeyringRefreshTokenStore({ onUnavailable });
    first(store);
    await store.settled();
    expect(store.memoryOnly()).toBe(true);
    const callsBefore = host.calls.length;
    store.write('t2');
    store.write('t3');
    await store.settled();
    expect(store.read()).toBe('t3');
    expect(host.calls.slice(callsBefore)).not.toContain('secret_set');
    expect(onUnavailable).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('refreshToken')).toBeNull();
  });
});

describe('installing', () => {
  it('replaces the session’s token store only inside the desktop host', () => {
    host.uninstall();
    expect(installKeyringRefreshTokens(vi.fn())).toBeNull();
    expect(refreshTokenStore()).toBe(localStorageRefreshTokens);
    host.install();
    const store = installKeyringRefreshTokens(vi.fn());
    expect(store).not.toBeNull();
    expect(refreshTokenStore()).toBe(store);
  });

  it('reads the keyring at start only when a session is stored', async () => {
    installKeyringRefreshTokens(vi.fn());
    expect(host.calls).toEqual([]);
    localStorage.setItem('accessToken', 'a.b.c');
    await installKeyringRefreshTokens(vi.fn())!.settled();
    expect(host.calls).toEqual(['secret_get']);
  });
});
