import { afterEach, describe, expect, it, vi } from 'vitest';
import { localStorageRefreshTokens, setRefreshTokenStore, storedRefreshToken, type RefreshTokenStore } from './refreshTokenStore';

afterEach(() => {
  setRefreshTokenStore(localStorageRefreshTokens);
  vi.restoreAllMocks();
  localStorage.clear();
});

const keyring = (read: RefreshTokenStore['read']): RefreshTokenStore => ({ read, write: () => {}, remove: () => {} });

describe('the stored refresh token', () => {
  it('reads the installed store, whether it answers at once or later', async () => {
    localStorage.setItem('refreshToken', ' refresh-1 ');
    await expect(storedRefreshToken()).resolves.toBe('refresh-1');
    setRefreshTokenStore(keyring(async () => 'refresh-2'));
    await expect(storedRefreshToken()).resolves.toBe('refresh-2');
  });

  it('counts a keyring that refuses as no token and says so in the log, without the token', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    setRefreshTokenStore(keyring(() => Promise.reject(new Error('secret service refused: token=refresh-secret'))));
    await expect(storedRefreshToken()).resolves.toBeNull();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0].join(' ')).toContain('refresh token could not be read');
    expect(warn.mock.calls[0].join(' ')).not.toContain('refresh-secret');
  });
});
