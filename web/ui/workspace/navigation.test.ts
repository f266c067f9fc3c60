import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serverApi } from '../../core/api/modules/servers';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { hubConnectionState, stopHub } from '../../core/realtime/hub';
import { hubGroups } from '../../core/realtime/hubGroups';
import { useReadStateStore } from '../../core/readState/readStateStore';
import { firstTextChannelId, useServerStore } from '../../core/servers/serverStore';
import { useSocialStore } from '../../core/social/socialStore';
import { useLocalService } from '../../core/testing/localService';
import { useToastStore } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { useVoiceStore } from '../../voice/voiceStore';
import { bootWorkspace, fetchAfterBoot } from './boot';
import {
  blockUser,
  createGroupConversation,
  inviteUserToServer,
  joinInvite,
  openDirectMessage,
  openServer,
  selectChannel,
  settleConversationSelection,
  unblockUser,
} from './navigation';
import { removeServer } from './serverRemoval';
import { installAppVoice } from '../../voice/testing/installVoice';

// The workspace's boot and navigation against the local service's demo world.

const service = useLocalService('demo');

const servers = () => useServerStore.getState();
const workspace = () => useWorkspaceStore.getState();
const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => ({ type, message }));
const serverNamed = (name: string) => servers().servers.find((server) => server.name === name);
const channelNamed = (serverId: string, name: string) => servers().channels[serverId]?.find((channel) => channel.name === name);
const activeChannelName = () => {
  const { activeServerId, activeChannelId } = servers();
  return servers().channels[activeServerId!]?.find((channel) => channel.id === activeChannelId)?.name;
};

function resetStores() {
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useNotificationStore.getState().reset();
  useSocialStore.getState().reset();
  useConversationStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useConnectionStore.getState().reset();
  useToastStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useChannelMessageStore.getState().reset();
}

/** Restores the demo world after a test that changed it. */
let worldChanged = false;

let uninstallVoice: () => void = () => {};
beforeEach(() => {
  uninstallVoice = installAppVoice();
  resetStores();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(async () => {
  // Opening a server fetches its first channel's messages in the background: let that end with the session.
  await vi.waitFor(() => expect([...useChannelMessageStore.getState().loading.values()].some(Boolean)).toBe(false));
  await stopHub();
  vi.restoreAllMocks();
  await service.control('DELETE', 'faults');
  if (worldChanged) await service.control('POST', 'reset', { scenario: 'demo' });
  worldChanged = false;
  uninstallVoice();
});

afterAll(() => stopHub());

describe('boot', { timeout: 30_000 }, () => {
  it('loads everything, starts the hub and lands in the first server on its topmost text channel', async () => {
    await service.signInAs('demo');
    await expect(bootWorkspace()).resolves.toEqual({ serversLoaded: true });

    expect(servers().servers.map((server) => server.name)).toEqual(['Deep Circuit', 'Night Owls', 'Studio Nine']);
    expect(serverNamed('Deep Circuit')?.id).toBe(servers().activeServerId);
    expect(activeChannelName()).toBe('welcome');
    expect(servers().activeTextChannelId).toBe(servers().activeChannelId);
    expect(useNotificationStore.getState()).toMatchObject({ hydrated: true });
    expect(useNotificationStore.getState().unreadCount).toBeGreaterThan(0);
    expect(
      useSocialStore
        .getState()
        .friends.map((friend) => friend.username)
        .sort(),
    ).toEqual(['ayla', 'mert', 'selin']);
    expect(Object.keys(useConversationStore.getState().summaries)).toHaveLength(3);
    await vi.waitFor(() => expect(useConnectionStore.getState().status).toBe('connected'));
    await vi.waitFor(() => expect(hubGroups().joinedServerIds).toEqual([servers().activeServerId]));

    // Afterwards in the background: who is in each conversation's call, and the member lists of the servers
    // where demo may invite.
    expect(useVoiceStore.getState().conversationParticipants).toEqual({});
    await fetchAfterBoot();
    expect(Object.keys(useVoiceStore.getState().conversationParticipants).sort()).toEqual(
      Object.keys(useConversationStore.getState().summaries).sort(),
    );
    for (const server of servers().servers) expect(servers().members[server.id]?.length).toBeGreaterThan(1);
  });

  it('falls back to an empty notification center, friends overview and conversation list', async () => {
    await service.signInAs('demo');
    for (const path of ['/api/notifications', '/api/friends', '/api/conversations']) {
      await service.control('POST', 'faults', { path, method: 'GET', status: 500 });
    }
    await expect(bootWorkspace()).resolves.toEqual({ serversLoaded: true });
    expect(useNotificationStore.getState()).toMatchObject({ hydrated: true, unreadCount: 0, notifications: [], channelTagCounts: {} });
    expect(useSocialStore.getState()).toMatchObject({ overviewLoaded: true, friends: [], incomingRequests: [] });
    expect(useConversationStore.getState().summaries).toEqual({});
    expect(activeChannelName()).toBe('welcome');
  });

  it('without a server list ends at once: no servers and no hub', async () => {
    await service.signInAs('demo');
    await service.control('POST', 'faults', { path: '/api/servers', method: 'GET', status: 500 });
    await expect(bootWorkspace()).resolves.toEqual({ serversLoaded: false });
    expect(servers().servers).toEqual([]);
    expect(hubConnectionState()).toBeNull();
    expect(useConnectionStore.getState().status).toBe('disconnected');
  });

  it('with no servers at all still starts the hub and opens nothing', async () => {
    const created = await service.control<{ user: { username: string } }>('POST', 'users', {
      username: 'newcomer',
      password: 'long-enough-1',
    });
    worldChanged = true;
    await service.signInAs(created.user.username);
    await expect(bootWorkspace()).resolves.toEqual({ serversLoaded: true });
    expect(servers()).toMatchObject({ servers: [], activeServerId: null });
    await vi.waitFor(() => expect(useConnectionStore.getState().status).toBe('connected'));
  });
});

describe('servers and channels', { timeout: 30_000 }, () => {
  it('selecting a text channel clears its unread count and mention badge and tells the service', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const deep = serverNamed('Deep Circuit')!;
    const general = channelNamed(deep.id, 'general')!;
    expect(useReadStateStore.getState().counts.get(general.id)).toBe(12);
    expect(useNotificationStore.getState().channelTagCounts[general.id]).toBeGreaterThan(0);
    await service.control('DELETE', 'requests');
    // A stream shown in the centre gives way to the channel.
    useVoiceStore.getState().setActiveScreenShare('somebody');

    selectChannel(general);

    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
    expect(servers()).toMatchObject({ activeChannelId: general.id, activeTextChannelId: general.id });
    expect(useReadStateStore.getState().counts.get(general.id)).toBe(0);
    expect(useNotificationStore.getState().channelTagCounts[general.id]).toBeUndefined();
    await vi.waitFor(async () => {
      const sent = await service.control<{ body: unknown }[]>('GET', 'requests?path=/api/notifications/read&method=POST');
      expect(sent.map((request) => request.body)).toContainEqual({ channelId: general.id });
    });
  });

  it('a voice channel becomes the active channel and keeps the text channel to return to', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const deep = serverNamed('Deep Circuit')!;
    const welcome = servers().activeTextChannelId;
    selectChannel(channelNamed(deep.id, 'Lounge')!);
    expect(activeChannelName()).toBe('Lounge');
    expect(servers().activeTextChannelId).toBe(welcome);
    // Without WebRTC (as in the desktop app's web view) the engine says voice needs the browser mode.
    await vi.waitFor(() =>
      expect(toasts()).toEqual([
        {
          type: 'error',
          message: 'Voice needs the browser mode on this platform: run ./run --browser --open and join from the browser window.',
        },
      ]),
    );
  });

  it.each([
    ['a channel session reopens its server and selects the voice channel', true],
    ['a channel session whose channel is gone opens its server without a join', false],
  ])('after a reload %s', async (_case, channelExists) => {
    await service.signInAs('demo');
    const all = (await serverApi.getAll<{ id: string; name: string }>()) ?? [];
    const owls = all.find((server) => server.name === 'Night Owls')!;
    const channels = (await serverApi.getChannels<{ id: string; name: string; type: string }>(owls.id)) ?? [];
    const voiceChannel = channels.find((channel) => channel.type === 'voice')!;
    sessionStorage.setItem(
      'vesmaro.voice.resume',
      JSON.stringify({ scope: 'channel', roomId: channelExists ? voiceChannel.id : 'gone', serverId: owls.id }),
    );
    try {
      await bootWorkspace();
      expect(servers().activeServerId).toBe(owls.id);
      expect(servers().activeChannelId === voiceChannel.id).toBe(channelExists);
    } finally {
      sessionStorage.clear();
    }
  });

  it('the later of two quick server switches wins', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const owls = serverNamed('Night Owls')!;
    const studio = serverNamed('Studio Nine')!;
    await Promise.all([openServer(owls.id), openServer(studio.id)]);
    expect(servers().activeServerId).toBe(studio.id);
    expect(activeChannelName()).toBe('general');
    expect(servers().channels[owls.id]?.length).toBeGreaterThan(0);
    // The newest messages of the channel now shown are fetched at once; the server passed over gets none.
    const messages = () => useChannelMessageStore.getState().messages;
    await vi.waitFor(() => expect(messages().get(servers().activeChannelId!)).toBeDefined());
    expect(messages().get(firstTextChannelId(servers().channels[owls.id]!)!)).toBeUndefined();
  });

  it('leaving the server on screen from the dock opens the first remaining one', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const owls = serverNamed('Night Owls')!;
    await openServer(owls.id);
    worldChanged = true;
    await removeServer(owls, 'leave', 'dock');
    expect(serverNamed('Night Owls')).toBeUndefined();
    expect(servers().activeServerId).toBe(serverNamed('Deep Circuit')!.id);
    expect(hubGroups().desiredServerIds).not.toContain(owls.id);
    expect(toasts()).toContainEqual({ type: 'success', message: 'You left the server' });
  });

  it('a refused removal is shown, passed on and changes nothing; from the server menu it goes home', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const deep = serverNamed('Deep Circuit')!;
    await service.control('POST', 'faults', { path: `/api/servers/${deep.id}`, method: 'DELETE', status: 500 });
    await expect(removeServer(deep, 'delete', 'serverMenu')).rejects.toBeTruthy();
    expect(serverNamed('Deep Circuit')).toBeDefined();
    expect(toasts()).toContainEqual({ type: 'error', message: 'The server could not be deleted' });

    worldChanged = true;
    await removeServer(deep, 'delete', 'serverMenu');
    expect(serverNamed('Deep Circuit')).toBeUndefined();
    expect(workspace().activeWorkspace).toBe('friends');
    expect(toasts()).toContainEqual({ type: 'success', message: 'Server deleted' });
  });
});

describe('invites', { timeout: 30_000 }, () => {
  it('joins a server from a pasted link, opens it, and a second invite of it only opens it', async () => {
    await service.signInAs('mert');
    await bootWorkspace();
    expect(serverNamed('Night Owls')).toBeUndefined();
    worldChanged = true;

    await joinInvite('  https://vesmaro.test/en/invite/nightowls?from=chat ');
    const owls = serverNamed('Night Owls')!;
    expect(servers().activeServerId).toBe(owls.id);
    expect(activeChannelName()).toBe('late-night-chat');
    expect(toasts()).toContainEqual({ type: 'success', message: 'Invite accepted' });

    await openServer(serverNamed('Deep Circuit')!.id);
    useToastStore.getState().reset();
    await joinInvite('nightowls');
    expect(servers().activeServerId).toBe(owls.id);
    expect(toasts()).toEqual([{ type: 'info', message: 'You were already in this server, so it opened directly' }]);
  });

  it('shows a failure and lets the same code be tried again', async () => {
    await service.signInAs('mert');
    await bootWorkspace();
    await service.control('POST', 'faults', { path: '/api/invites/nightowls/join', method: 'POST', status: 500 });
    await joinInvite('nightowls');
    expect(toasts()).toContainEqual({ type: 'error', message: 'The invite link could not be opened' });
    expect(serverNamed('Night Owls')).toBeUndefined();
    worldChanged = true;
    await joinInvite('nightowls');
    expect(serverNamed('Night Owls')).toBeDefined();
  });

  it('ignores a code that is being joined already', async () => {
    await service.signInAs('mert');
    await bootWorkspace();
    worldChanged = true;
    await service.control('DELETE', 'requests');
    await Promise.all([joinInvite('nightowls'), joinInvite('https://x.test/tr/invite/nightowls')]);
    const joins = await service.control<unknown[]>('GET', 'requests?path=/api/invites/nightowls/join');
    expect(joins).toHaveLength(1);
  });
});

describe('people and conversations', { timeout: 30_000 }, () => {
  const person = (username: string, displayName: string, userId: string) => ({
    userId,
    username,
    displayName,
    avatarUrl: null,
    status: 'online',
  });

  it('an invite for a member only says so; for anyone else it goes out as a direct message that opens', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const ayla = person('ayla', 'Ayla Kaya', await service.userId('ayla'));
    await inviteUserToServer(serverNamed('Deep Circuit')!.id, ayla);
    expect(toasts()).toEqual([{ type: 'info', message: 'Ayla Kaya is already in Deep Circuit' }]);
    expect(workspace().activeWorkspace).toBe('server');

    worldChanged = true;
    const selin = person('selin', 'Selin Aydın', await service.userId('selin'));
    await inviteUserToServer(serverNamed('Night Owls')!.id, selin);
    expect(workspace().activeWorkspace).toBe('friends');
    const opened = workspace().selectedConversationId!;
    expect(
      useConversationStore
        .getState()
        .summaries[opened]?.members.map((m) => m.username)
        .sort(),
    ).toEqual(['demo', 'selin']);
    expect(toasts()).toContainEqual({ type: 'success', message: 'Night Owls invite was sent to Selin Aydın' });
  });

  it('opens a direct message: the known conversation, else the person as a draft contact', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const ayla = useSocialStore.getState().friends.find((friend) => friend.username === 'ayla')!;
    openDirectMessage({ ...ayla, directConversationId: null });
    expect(workspace()).toMatchObject({
      activeWorkspace: 'friends',
      selectedConversationId: ayla.directConversationId,
      selectedDirectContact: null,
    });

    const jonas = person('jonas', 'Jonas Berg', await service.userId('jonas'));
    openDirectMessage(jonas);
    expect(workspace()).toMatchObject({ selectedConversationId: null, selectedDirectContact: { ...jonas, directConversationId: null } });
  });

  it('settles the selection against the conversation list', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    const listed = Object.keys(useConversationStore.getState().summaries);
    workspace().setSelectedDirectContact({ ...person('jonas', 'Jonas', 'u-j'), directConversationId: 'c-new' });
    settleConversationSelection();
    expect(workspace()).toMatchObject({ selectedConversationId: 'c-new', selectedDirectContact: null });
    settleConversationSelection();
    expect(listed).toContain(workspace().selectedConversationId);
    useConversationStore.getState().setConversationSummaries([]);
    settleConversationSelection();
    expect(workspace().selectedConversationId).toBeNull();
  });

  it('creates a group with friends and selects it; a group with a non-friend fails and is passed on', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    worldChanged = true;
    const ids = [await service.userId('ayla'), await service.userId('selin')];
    await createGroupConversation(ids, '  Night shift ');
    const group = useConversationStore.getState().summaries[workspace().selectedConversationId!];
    expect(group).toMatchObject({ type: 'group', name: 'Night shift' });
    expect(toasts()).toContainEqual({ type: 'success', message: 'Group created' });

    await expect(createGroupConversation([await service.userId('jonas'), ids[0]])).rejects.toBeTruthy();
    expect(toasts().at(-1)?.type).toBe('error');
  });

  it('blocks and unblocks a person with the friends overview following', async () => {
    await service.signInAs('demo');
    await bootWorkspace();
    worldChanged = true;
    const jonas = person('jonas', 'Jonas Berg', await service.userId('jonas'));
    await expect(blockUser(jonas)).resolves.toBe(true);
    expect(useSocialStore.getState().blockedUsers.map((user) => user.username)).toEqual(['jonas']);
    await expect(unblockUser(jonas)).resolves.toBe(true);
    expect(useSocialStore.getState().blockedUsers).toEqual([]);
    expect(toasts()).toEqual([
      { type: 'success', message: 'Jonas Berg blocked' },
      { type: 'success', message: 'Jonas Berg unblocked' },
    ]);
  });
});
