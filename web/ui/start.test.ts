import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConversationStore } from '../core/conversations/conversationStore';
import { useChannelMessageStore } from '../core/messages/channelMessageStore';
import { hubGroups, joinServer, startHub, useConnectionStore } from '../core/realtime';
import { useLocalService } from '../core/testing/localService';
import { until } from '../core/testing/until';
import { usePresenceStore } from '../core/presence/presence';
import { useReadStateStore } from '../core/readState/readStateStore';
import { useServerStore } from '../core/servers/serverStore';
import { useSocialStore } from '../core/social/socialStore';
import { useAuthStore } from '../core/session';
import { localStorageRefreshTokens, refreshTokenStore, setRefreshTokenStore } from '../core/session/refreshTokenStore';
import { setSignOutSteps, signOut } from '../core/session/signOut';
import { useWorkspaceStore } from '../core/workspace/workspaceStore';
import { fakeKeyringHost } from '../desktop/testing/fakeKeyringHost';
import { installFakeBridge } from '../desktop/testing/fakeBridge';
import { voiceEngine, voicePresence } from '../core/calls/voiceEngine';
import { useVoiceStore } from '../voice/voiceStore';
import { useToastStore } from '../core/toast/toastStore';
import { startApp } from './start';

const user = { id: 'u1', username: 'ada', displayName: 'Ada', email: 'ada@example.test', avatarUrl: null, status: 'online' };

const svc = useLocalService();

beforeEach(() => {
  for (const level of ['warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  // Requests of a session restored from made-up tokens knock on a closed port, not on a service.
  window.__VESMARO_CONFIG__ = { serviceOrigin: 'http://127.0.0.1:9' };
});

afterEach(async () => {
  await signOut();
  vi.restoreAllMocks();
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

  it('makes sign-out empty every chat store, so the next user sees nothing of the last one', async () => {
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a.b.c');
    startApp();
    useServerStore.getState().setActiveChannel('c1');
    useServerStore.getState().updateMemberStatus('u1', 'dnd');
    useChannelMessageStore.getState().setLoading('c1', true);
    useReadStateStore.getState().incrementFromMessage('c1', 'm1', '2026-01-01T00:00:00Z');
    useSocialStore.getState().setSearchQuery('ay');
    useConversationStore.getState().setActiveConversation('k1');

    await signOut();

    expect(useServerStore.getState()).toMatchObject({ activeChannelId: null });
    expect(useServerStore.getState().memberStatuses.size).toBe(0);
    expect(useChannelMessageStore.getState().loading.size).toBe(0);
    expect(useReadStateStore.getState().counts.size).toBe(0);
    expect(useSocialStore.getState().searchQuery).toBe('');
    expect(useConversationStore.getState().activeConversationId).toBeNull();
  });

  it('makes sign-out reset the presence and the workspace, so the next user starts online', async () => {
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a.b.c');
    startApp();
    usePresenceStore.getState().setPreference('dnd');
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useWorkspaceStore.getState().setSelectedConversationId('c1');

    await signOut();

    expect(localStorage.getItem('presencePreference')).toBeNull();
    expect(usePresenceStore.getState().preference).toBe('online');
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'server', selectedConversationId: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });

  it('sign-out stops the hub the workspace started and resets the connection', async () => {
    window.__VESMARO_CONFIG__ = { serviceOrigin: svc.origin };
    startApp();
    const session = await svc.session('demo');
    useAuthStore.getState().setAuth(session.user as never, session.accessToken, session.refreshToken);
    // Signing in alone starts nothing: the workspace page's boot starts the hub once the server list is in.
    expect(useConnectionStore.getState().status).toBe('disconnected');
    void startHub();
    await until(() => useConnectionStore.getState().status === 'connected');
    const world = await svc.world();
    await joinServer(world.servers[0].id);

    await signOut();
    expect(useConnectionStore.getState()).toMatchObject({ status: 'disconnected', latencyMs: null, typing: {} });
    expect(hubGroups().desiredServerIds).toEqual([]);
    await vi.waitFor(async () => expect((await svc.control<{ count: number }>('GET', 'hub/connections')).count).toBe(0));
  });

  it('installs the voice engine: without WebRTC a join says voice needs the browser mode; sign-out leaves voice first', async () => {
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a.b.c');
    startApp();
    useToastStore.getState().reset();
    await voiceEngine().joinVoiceChannel('c1');
    await voiceEngine().joinConversationVoice('k1');
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual([
      'Voice needs the browser mode on this platform: run ./run --browser --open and join from the browser window.',
      'Voice needs the browser mode on this platform: run ./run --browser --open and join from the browser window.',
    ]);
    expect(useVoiceStore.getState().connecting).toBe(false);
    // The presence lists core writes are the voice store's own.
    voicePresence().upsertChannelParticipant('v1', {
      userId: 'u2',
      displayName: 'Bo',
      avatarUrl: null,
      isMuted: false,
      isSpeaking: false,
      isScreenSharing: false,
      screenShareLabel: null,
    });
    expect(useVoiceStore.getState().channelParticipants.v1?.map((p) => p.userId)).toEqual(['u2']);
    const leave = vi.spyOn(voiceEngine(), 'leaveVoiceChannel');

    await signOut();

    expect(leave).toHaveBeenCalledOnce();
    expect(useVoiceStore.getState().channelParticipants).toEqual({});
  });

  it('inside the desktop host the host room engine carries voice: a join no longer stops at the browser-mode text', async () => {
    const bridge = installFakeBridge();
    try {
      bridge.handle('plugin:voice|connect', () => Promise.reject('Ses sunucusuna ulaşılamadı.'));
      for (const command of ['secret_get', 'secret_set', 'secret_delete']) bridge.handle(command, () => null);
      localStorage.setItem('user', JSON.stringify(user));
      localStorage.setItem('accessToken', 'a.b.c');
      startApp();
      useToastStore.getState().reset();
      await voiceEngine().joinVoiceChannel('c1');
      // The join goes on to ask the service for a grant (which this made-up session cannot get) and ends the
      // engine's way, with its own text.
      expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['The voice channel could not be joined.']);
      expect(useVoiceStore.getState().connecting).toBe(false);
    } finally {
      bridge.remove();
    }
  });
});
