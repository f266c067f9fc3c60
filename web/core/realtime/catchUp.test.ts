import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { serverApi } from '../api/modules/servers';
import { loadConversationHistory } from '../conversations/conversationHistory';
import { useConversationStore } from '../conversations/conversationStore';
import { loadChannelHistory } from '../messages/channelHistory';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import type { Message } from '../messages/records';
import { useNotificationStore } from '../notifications/notificationStore';
import { useReadStateStore } from '../readState/readStateStore';
import { readServers } from '../servers/records';
import { loadServerSnapshot } from '../servers/serverLoad';
import { useServerStore } from '../servers/serverStore';
import { useAuthStore } from '../session/authStore';
import { storeSession } from '../session/session';
import { useSocialStore } from '../social/socialStore';
import { useLocalService } from '../testing/localService';
import { until } from '../testing/until';
import { catchUpAfterReconnect } from './catchUp';
import { useConnectionStore } from './connectionStore';
import { registerHubEvents } from './events';
import { joinChannel, joinConversation, joinServer, setHubEventRegistration, setResumeStep, startHub, stopHub } from './hub';
import { installRecordedVoice } from '../testing/voice';

// Live events through a real connection, and nothing missed across a reconnect: the local service does not
// replay what it sent while a connection was away, like the hosted one.

const svc = useLocalService();
const ids: Record<string, string> = {};
const tokens: Record<string, string> = {};
let catchUp: Promise<void> | null = null;

const status = () => useConnectionStore.getState().status;
const history = (channelId = ids.general): Message[] => useChannelMessageStore.getState().messages.get(channelId) ?? [];
const contents = (list: Message[]) => list.map((m) => m.content);
const post = (author: string, content: string, where: { channelId?: string; conversationId?: string } = { channelId: ids.general }) =>
  svc.control<{ id: string }>('POST', 'messages', { ...where, authorId: ids[author], content });

/** A REST call as another person. */
async function as(username: string, method: string, path: string, body?: unknown): Promise<void> {
  const response = await fetch(`${svc.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${tokens[username]}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status}`);
}

function inTimeOrder(list: Message[]): boolean {
  return list.every((m, i) => i === 0 || Date.parse(list[i - 1].createdAt) <= Date.parse(m.createdAt));
}
const unique = (list: Message[]) => new Set(list.map((m) => m.id)).size === list.length;

let removeRegistration = () => {};
let removeResume = () => {};

beforeAll(async () => {
  Object.assign(ids, await svc.demoIds());
  for (const name of ['ayla', 'mert']) tokens[name] = (await svc.session(name)).accessToken;
  removeRegistration = setHubEventRegistration(registerHubEvents);
  removeResume = setResumeStep(() => {
    catchUp = catchUpAfterReconnect();
  });
});

afterAll(() => {
  removeRegistration();
  removeResume();
});

let uninstallVoice: () => void = () => {};
beforeEach(async () => {
  uninstallVoice = installRecordedVoice().uninstall;
  for (const level of ['warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  catchUp = null;
  await svc.control('DELETE', 'delays');
  await svc.control('DELETE', 'requests');
  storeSession((await svc.session('demo')) as never);
  // The workspace as it stands when a channel is open: the server loaded, its group and the channel's joined.
  useServerStore.getState().setServers(readServers(await serverApi.getAll<unknown>()));
  await loadServerSnapshot(ids.deep);
  useServerStore.getState().setActiveServer(ids.deep);
  await joinServer(ids.deep);
  await joinChannel(ids.general);
  await loadChannelHistory(ids.general);
  expect(status()).toBe('connected');
});

afterEach(async () => {
  uninstallVoice();
  await stopHub();
  await catchUp;
  for (const store of [useChannelMessageStore, useConversationStore, useServerStore, useReadStateStore, useSocialStore, useNotificationStore, useConnectionStore])
    store.getState().reset();
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  vi.restoreAllMocks();
});

/** Drops the user's socket and keeps the automatic reconnection away for `ms` (its negotiation waits). */
async function dropFor(ms: number): Promise<void> {
  await svc.control('POST', 'delays', { path: '/hubs/chat/negotiate', ms, count: 1 });
  await svc.control('POST', 'hub/drop', { username: 'demo', allowReconnect: true });
  await until(() => status() === 'connecting');
}

async function backAndCaughtUp(): Promise<void> {
  await until(() => status() === 'connected' && catchUp !== null, 10_000);
  await catchUp;
}

describe('live events', () => {
  it('a message, an edit, a reaction and a deletion by another person reach the open channel', async () => {
    const { id } = await post('ayla', 'live one');
    await until(() => history().some((m) => m.id === id));
    await as('ayla', 'PATCH', `/channels/${ids.general}/messages/${id}`, { content: 'live one, edited' });
    await as('mert', 'PUT', `/channels/${ids.general}/messages/${id}/reactions/me`, { unicodeEmoji: '🔥' });
    await until(() => history().find((m) => m.id === id)?.reactions.length === 1);
    expect(history().find((m) => m.id === id)).toMatchObject({ content: 'live one, edited', reactions: [{ key: '🔥', count: 1 }] });
    await as('ayla', 'DELETE', `/channels/${ids.general}/messages/${id}`);
    await until(() => !history().some((m) => m.id === id));
  });

  it('a reload event refreshes what it names', async () => {
    expect(useSocialStore.getState().overviewLoaded).toBe(false);
    await svc.control('POST', 'hub/push', { event: 'UserBlockUpdated', payload: {}, username: 'demo' });
    await until(() => useSocialStore.getState().overviewLoaded);
    expect(useSocialStore.getState().friends.map((f) => f.username).sort()).toEqual(['ayla', 'mert', 'selin']);

    await svc.control('POST', 'hub/push', { event: 'ConversationUpdated', payload: { conversationId: ids.dm }, username: 'demo' });
    await until(() => useConversationStore.getState().summaries[ids.dm] !== undefined);

    await svc.control('DELETE', 'requests');
    await svc.control('POST', 'hub/push', { event: 'ServerRolesChanged', payload: { serverId: ids.deep }, username: 'demo' });
    await vi.waitFor(async () => {
      const loads = await svc.control<{ path: string }[]>('GET', `requests?path=/api/servers/${ids.deep}`);
      expect(loads.map((r) => r.path)).toContain(`/api/servers/${ids.deep}/roles`);
    });
  });
});

describe('nothing missed across a reconnect', () => {
  it('shows every message written while the socket was down, once and in order, with edits and deletions', async () => {
    const loaded = history();
    const known = loaded[loaded.length - 1];
    const ownOlder = loaded.filter((m) => m.authorId === ids.ayla).slice(-2);
    await dropFor(1500);

    const written = [];
    for (const text of ['missed one', 'missed two', 'missed three']) written.push((await post('ayla', text)).id);
    await as('ayla', 'PATCH', `/channels/${ids.general}/messages/${ownOlder[1].id}`, { content: 'edited while away' });
    await as('ayla', 'DELETE', `/channels/${ids.general}/messages/${ownOlder[0].id}`);

    await backAndCaughtUp();
    const after = history();
    expect(after.slice(-3).map((m) => m.id)).toEqual(written);
    expect(contents(after.slice(-3))).toEqual(['missed one', 'missed two', 'missed three']);
    expect(after.find((m) => m.id === ownOlder[1].id)?.content).toBe('edited while away');
    expect(after.some((m) => m.id === ownOlder[0].id)).toBe(false);
    expect(after.some((m) => m.id === known.id)).toBe(true);
    expect(unique(after) && inTimeOrder(after)).toBe(true);
    // The paging position is the one from before: older pages still follow on.
    expect(after[0].id).toBe(loaded[0].id);

    // Live again: the next message arrives by the hub, once.
    const { id } = await post('ayla', 'after the reconnect');
    await until(() => history().some((m) => m.id === id));
    expect(history().filter((m) => m.id === id)).toHaveLength(1);
  });

  it('catches up the open conversation, the notification center and the unread counts too', async () => {
    await joinConversation(ids.dm);
    await loadConversationHistory(ids.dm);
    const before = useReadStateStore.getState().counts.get(ids.offTopic) ?? 0;
    await dropFor(1200);

    const inDm = (await post('ayla', 'while you were away', { conversationId: ids.dm })).id;
    await post('mert', `<@${ids.demo}> look at this`, { channelId: ids.offTopic });

    await backAndCaughtUp();
    const dm = useConversationStore.getState().messages.get(ids.dm)!;
    expect(dm[dm.length - 1]).toMatchObject({ id: inDm, content: 'while you were away' });
    expect(unique(dm)).toBe(true);
    expect(useReadStateStore.getState().counts.get(ids.offTopic)).toBe(before + 1);
    const notifications = useNotificationStore.getState();
    expect(notifications.notifications.some((n) => n.channelId === ids.offTopic && n.body?.includes('look at this'))).toBe(true);
    expect(notifications.channelTagCounts[ids.offTopic]).toBeGreaterThan(0);
  });

  it('after more than a few pages were missed, the newest pages replace the history', { timeout: 30_000 }, async () => {
    await stopHub();
    await joinServer(ids.deep); // the wishes were forgotten with the stop
    await joinChannel(ids.general);
    await svc.control('POST', 'hub/drop', { username: 'demo', allowReconnect: false });
    await until(() => status() === 'disconnected');
    const missed: string[] = [];
    for (let i = 0; i < 230; i += 1) missed.push((await post('mert', `burst ${i}`)).id);

    await startHub();
    await backAndCaughtUp();
    const after = history();
    expect(after).toHaveLength(200);
    expect(after.map((m) => m.id)).toEqual(missed.slice(-200));
    const state = useChannelMessageStore.getState();
    expect(state.hasMore.get(ids.general)).toBe(true);
    expect(state.oldestId.get(ids.general)).toBe(missed[30]);
  });
});
