import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { stopHub } from '../realtime/hub';
import { hubGroups } from '../realtime/hubGroups';
import { useReadStateStore } from '../readState/readStateStore';
import { useServerStore } from '../servers/serverStore';
import { useAuthStore } from '../session/authStore';
import { storeSession } from '../session/session';
import { useLocalService } from '../testing/localService';
import { useWorkspaceStore } from '../workspace/workspaceStore';
import { openNotificationTarget, type NotificationTarget } from './openTarget';
import { installRecordedVoice } from '../testing/voice';

// Opening what an activated desktop notification points at, against the local service's demo world.

const svc = useLocalService();
const ids: Record<string, string> = {};

const target = (fields: Partial<NotificationTarget>): NotificationTarget => ({
  notificationId: 'n1',
  friendshipId: null,
  serverId: null,
  channelId: null,
  messageId: null,
  conversationId: null,
  conversationMessageId: null,
  ...fields,
});

beforeAll(async () => {
  Object.assign(ids, await svc.demoIds());
});

let uninstallVoice: () => void = () => {};
beforeEach(async () => {
  uninstallVoice = installRecordedVoice().uninstall;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  storeSession((await svc.session('demo')) as never);
});

afterEach(async () => {
  uninstallVoice();
  await stopHub();
  for (const store of [useServerStore, useConversationStore, useChannelMessageStore, useReadStateStore, useWorkspaceStore])
    store.getState().reset();
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  vi.restoreAllMocks();
});

describe('opening a notification target', () => {
  it('a conversation target opens that conversation in the friends workspace', async () => {
    await openNotificationTarget(target({ conversationId: ids.dm, conversationMessageId: 'x' }));
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: ids.dm });
    expect(useConversationStore.getState().summaries[ids.dm]?.type).toBe('direct');
  });

  it('a conversation that cannot be fetched selects nothing', async () => {
    await openNotificationTarget(target({ conversationId: 'no-such-conversation' }));
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: null });
  });

  it('a channel message target loads an unknown server, opens the channel and queues the jump', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useReadStateStore.getState().incrementFromMessage(ids.offTopic, 'm', '2026-01-01T00:00:00.000Z');
    await openNotificationTarget(target({ serverId: ids.deep, channelId: ids.offTopic, messageId: 'm42' }));

    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    const servers = useServerStore.getState();
    expect(servers.servers.map((s) => s.name)).toContain('Deep Circuit');
    expect(servers).toMatchObject({ activeServerId: ids.deep, activeChannelId: ids.offTopic, activeTextChannelId: ids.offTopic });
    expect(servers.channels[ids.deep].length).toBeGreaterThan(2);
    expect(useChannelMessageStore.getState()).toMatchObject({
      pendingJumpTarget: { serverId: ids.deep, channelId: ids.offTopic, messageId: 'm42', source: 'notification' },
      jumpLoading: true,
    });
    expect(useReadStateStore.getState().counts.get(ids.offTopic)).toBe(0);
    expect(hubGroups().desiredServerIds).toEqual([ids.deep]);
  });

  it('a channel that no longer exists opens the first text channel without a jump', async () => {
    await openNotificationTarget(target({ serverId: ids.deep, channelId: 'gone', messageId: 'm42' }));
    expect(useServerStore.getState().activeChannelId).toBe(useServerStore.getState().channels[ids.deep].find((c) => c.type === 'text')!.id);
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
  });

  it('a server the user is not in opens nothing and forgets the jump', async () => {
    await openNotificationTarget(target({ serverId: 'not-mine', channelId: ids.general, messageId: 'm42' }));
    expect(useServerStore.getState().activeServerId).toBeNull();
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
  });

  it('a friend request target opens nothing', async () => {
    await openNotificationTarget(target({ friendshipId: 'f1' }));
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useServerStore.getState().activeServerId).toBeNull();
  });
});
