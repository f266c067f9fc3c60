import { afterEach, describe, expect, it } from 'vitest';
import { usePresenceStore } from '../core/presence/presence';
import { useAuthStore } from '../core/session';
import { localStorageRefreshTokens, refreshTokenStore, setRefreshTokenStore } from '../core/session/refreshTokenStore';
import { setSignOutSteps } from '../core/session/signOut';
import { useWorkspaceStore } from '../core/workspace/workspaceStore';
import { fakeKeyringHost } from '../desktop/testing/fakeKeyringHost';
import { startApp } from './start';

const user = { id: 'u1', username: 'ada', displayName: 'Ada', email: 'ada@example.test', avatarUrl: null, status: 'online' };

afterEach(() => {
  setSignOutSteps({ leave: [], reset: [] });
  setRefreshTokenStore(localStorageRefreshTokens);
  useAuthStore.setState({ user: null, isAuthenticated: false });
  localStorage.clear();
});

describe('start-up', () => {
  it('restores the stored session', () => {
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a.b.c');
    startApp();
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, user: { id: 'u1' } });
  });

  it('puts the refresh token into the keyring inside the desktop host, before the session is read', async () => {
    const host = fakeKeyringHost();
    host.install();
    try {
      localStorage.setItem('user', JSON.stringify(user));
      localStorage.setItem('accessToken', 'a.b.c');
      startApp();
      expect(refreshTokenStore()).not.toBe(localStorageRefreshTokens);
      useAuthStore.getState().setAuth(useAuthStore.getState().user!, 'a.b.c', 'refresh-1');
      expect(localStorage.getItem('refreshToken')).toBeNull();
      await expect.poll(() => host.item).toBe('refresh-1');
    } finally {
      host.uninstall();
    }
  });

  it('makes sign-out reset the presence and the workspace, so the next user starts online', async () => {
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a.b.c');
    startApp();
    usePresenceStore.getState().setPreference('dnd');
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useWorkspaceStore.getState().setSelectedConversationId('c1');

    await useAuthStore.getState().logout();

    expect(localStorage.getItem('presencePreference')).toBeNull();
    expect(usePresenceStore.getState().preference).toBe('online');
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'server', selectedConversationId: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});
