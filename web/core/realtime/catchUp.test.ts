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
import { conversationApi } from '../api/modules/conversations';
import { messageApi } from '../api/modules/messages';
import { isHistoryStale } from '../messages/historyLoading';
import type { MessagePage } from '../api/records';
import { readChannelPage, readConversationPage } from '../messages/records';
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
/** Every catch-up started since the test began, oldest first. */
let catchUps: Promise<void>[] = [];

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
    catchUps.push(catchUp);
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
  catchUps = [];
  await svc.control('DELETE', 'delays');
  await svc.control('DELETE', 'faults');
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
  await Promise.all(catchUps);
  for (const store of [
    useChannelMessageStore,
    useConversationStore,
    useServerStore,
    useReadStateStore,
    useSocialStore,
    useNotificationStore,
    useConnectionStore,
  ])
    store.getState().reset();
  localStorage.clear();
  if (window.__VESMARO_CONFIG__) delete window.__VESMARO_CONFIG__.openHistoryBound;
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
    expect(
      useSocialStore
        .getState()
        .friends.map((f) => f.username)
        .sort(),
    ).toEqual(['ayla', 'mert', 'selin']);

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

  it('after more than the bounded history was missed, the newest pages replace the history', { timeout: 30_000 }, async () => {
    // A bound of 100 lets the catch-up read 150 messages: three pages.
    window.__VESMARO_CONFIG__ = { ...window.__VESMARO_CONFIG__, openHistoryBound: { limit: 100, keep: 60 } };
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
    expect(after.map((m) => m.id)).toEqual(missed.slice(-150));
    const state = useChannelMessageStore.getState();
    expect(state.hasMore.get(ids.general)).toBe(true);
    expect(state.oldestId.get(ids.general)).toBe(missed[80]);
  });
});

// Each history kind (a channel, a conversation) is caught up by the same code: the same cases run for both.
interface Kind {
  name: string;
  key: () => string;
  /** REST base of its messages. */
  base: () => string;
  where: () => { channelId?: string; conversationId?: string };
  /** Who reacts (a member besides the author and the reader). */
  reactor: string;
  history: () => Message[];
  open: () => Promise<void>;
  page: (before?: string) => Promise<MessagePage<Message>>;
}

const KINDS: Kind[] = [
  {
    name: 'the open channel',
    key: () => ids.general,
    base: () => `/channels/${ids.general}`,
    where: () => ({ channelId: ids.general }),
    reactor: 'mert',
    history: () => history(),
    open: async () => {},
    page: async (before) => readChannelPage(await messageApi.getMessages<unknown>(ids.general, before), ids.general),
  },
  {
    name: 'the open conversation',
    key: () => ids.dm,
    base: () => `/conversations/${ids.dm}`,
    where: () => ({ conversationId: ids.dm }),
    reactor: 'ayla',
    history: () => useConversationStore.getState().messages.get(ids.dm) ?? [],
    open: async () => {
      await joinConversation(ids.dm);
      await loadConversationHistory(ids.dm);
    },
    page: async (before) => readConversationPage(await conversationApi.getMessages<unknown>(ids.dm, before), ids.dm),
  },
];

const time = (m: Message) => Date.parse(m.createdAt);
const shown = (m: Message) => ({
  id: m.id,
  content: m.content,
  editedAt: m.editedAt,
  reactions: m.reactions.map((r) => `${r.key}:${r.count}`),
});

/** The service's messages from the oldest loaded one's time on, read page by page. */
async function serviceCopy(kind: Kind): Promise<Message[]> {
  const oldest = kind.history()[0];
  const pages: Message[][] = [];
  let before: string | undefined;
  for (;;) {
    const page = await kind.page(before);
    pages.unshift(page.messages);
    if (!page.hasMore || !page.oldestId || (oldest && page.messages.length && time(page.messages[0]) <= time(oldest))) break;
    before = page.oldestId;
  }
  return pages.flat().filter((m) => !oldest || time(m) >= time(oldest));
}

/** Every loaded message as the service has it, and none it lacks or has besides. */
async function expectMatchesService(kind: Kind): Promise<void> {
  const loaded = kind.history();
  expect(unique(loaded) && inTimeOrder(loaded)).toBe(true);
  expect(loaded.map(shown)).toEqual((await serviceCopy(kind)).map(shown));
}

/** Messages by the author, posted live and waited for until the reader holds the last. */
async function postLive(kind: Kind, author: string, count: number, text: string): Promise<string[]> {
  const out: string[] = [];
  for (let i = 0; i < count; i += 1)
    out.push(
      (await svc.control<{ id: string }>('POST', 'messages', { ...kind.where(), authorId: ids[author], content: `${text} ${i}` })).id,
    );
  await until(() => kind.history().some((m) => m.id === out[out.length - 1]));
  return out;
}

const requestsTo = async (path: string) =>
  (await svc.control<{ path: string; query: string }[]>('GET', `requests?path=${encodeURIComponent(path)}&method=GET`)) ?? [];

describe.each(KINDS)('after a reconnect, $name matches the service', (kind) => {
  beforeEach(async () => {
    await kind.open();
  });

  it('edits, reactions and deletions of older loaded messages, beyond the newest page, are caught up', { timeout: 30_000 }, async () => {
    // Three of ayla's messages with more than a page after them: the newest page alone does not reach them.
    const [edited, reacted, deleted] = await postLive(kind, 'ayla', 3, 'old');
    await postLive(kind, kind.reactor === 'ayla' ? 'demo' : 'mert', 55, 'filler');
    if (kind.name === 'the open channel') await loadChannelHistory(ids.offTopic); // kept, not on screen
    await dropFor(1500);

    await as('ayla', 'PATCH', `${kind.base()}/messages/${edited}`, { content: 'edited while away' });
    await as(kind.reactor, 'PUT', `${kind.base()}/messages/${reacted}/reactions/me`, { unicodeEmoji: '🔥' });
    await as('ayla', 'DELETE', `${kind.base()}/messages/${deleted}`);
    const { id: fresh } = await svc.control<{ id: string }>('POST', 'messages', {
      ...kind.where(),
      authorId: ids.ayla,
      content: 'new while away',
    });

    await backAndCaughtUp();
    const after = kind.history();
    expect(after.find((m) => m.id === edited)?.content).toBe('edited while away');
    expect(after.find((m) => m.id === reacted)?.reactions).toMatchObject([{ key: '🔥', count: 1 }]);
    expect(after.some((m) => m.id === deleted)).toBe(false);
    expect(after[after.length - 1].id).toBe(fresh);
    await expectMatchesService(kind);
    expect(isHistoryStale(kind.key())).toBe(false);
    if (kind.name === 'the open channel') expect(isHistoryStale(ids.offTopic)).toBe(true);
  });

  it('a failed catch-up keeps the history behind and is tried again until it succeeds', { timeout: 30_000 }, async () => {
    await dropFor(1200);
    const missed: string[] = [];
    for (const text of ['gap one', 'gap two', 'gap three'])
      missed.push((await svc.control<{ id: string }>('POST', 'messages', { ...kind.where(), authorId: ids.ayla, content: text })).id);
    await svc.control('POST', 'faults', { path: `/api${kind.base()}/messages`, method: 'GET', count: 2, status: 503 });

    await until(() => useConnectionStore.getState().behind.includes(kind.key()), 10_000);
    expect(status()).toBe('connected');
    expect(kind.history().some((m) => m.id === missed[0])).toBe(false);
    await backAndCaughtUp();
    expect(useConnectionStore.getState().behind).toEqual([]);
    expect(
      kind
        .history()
        .slice(-3)
        .map((m) => m.id),
    ).toEqual(missed);
    await expectMatchesService(kind);
  });

  it('a live reaction during the catch-up keeps the edit missed while away', { timeout: 30_000 }, async () => {
    const [target] = await postLive(kind, 'ayla', 1, 'to be edited');
    await dropFor(1200);
    await as('ayla', 'PATCH', `${kind.base()}/messages/${target}`, { content: 'edited while away' });
    await svc.control('DELETE', 'requests');
    await svc.control('POST', 'delays', { path: `/api${kind.base()}/messages`, method: 'GET', ms: 1500, count: 1 });

    // The catch-up has asked; while its answer waits, a reaction arrives live.
    await until(() => status() === 'connected', 10_000);
    await vi.waitFor(async () => expect((await requestsTo(`/api${kind.base()}/messages`)).length).toBeGreaterThan(0), { timeout: 10_000 });
    await as(kind.reactor, 'PUT', `${kind.base()}/messages/${target}/reactions/me`, { unicodeEmoji: '🎉' });
    await until(() => kind.history().find((m) => m.id === target)?.reactions.length === 1);
    expect(kind.history().find((m) => m.id === target)?.content).toBe('to be edited 0');

    await backAndCaughtUp();
    expect(kind.history().find((m) => m.id === target)).toMatchObject({
      content: 'edited while away',
      reactions: [{ key: '🎉', count: 1 }],
    });
    await expectMatchesService(kind);
  });

  it('a late answer of an older catch-up does not bring back what a newer one removed', { timeout: 30_000 }, async () => {
    await dropFor(1200);
    // More than a page arrives while away; the newest is ayla's, and the older catch-up's second page is late.
    const author = kind.reactor === 'ayla' ? 'demo' : 'mert';
    for (let i = 0; i < 51; i += 1) await svc.control('POST', 'messages', { ...kind.where(), authorId: ids[author], content: `away ${i}` });
    const { id: doomed } = await svc.control<{ id: string }>('POST', 'messages', {
      ...kind.where(),
      authorId: ids.ayla,
      content: 'soon deleted',
    });
    await svc.control('DELETE', 'requests');
    await svc.control('POST', 'delays', { path: `/api${kind.base()}/messages`, method: 'GET', ms: 1, count: 1 });
    await svc.control('POST', 'delays', { path: `/api${kind.base()}/messages`, method: 'GET', ms: 3000, count: 1 });

    // The first catch-up has its first page (with the message) and waits for the second.
    await vi.waitFor(async () => expect((await requestsTo(`/api${kind.base()}/messages`)).length).toBeGreaterThan(1), { timeout: 10_000 });
    expect(catchUps).toHaveLength(1);
    // Cut again; the message goes while the reader is away, and the second catch-up finishes first.
    await dropFor(300);
    await as('ayla', 'DELETE', `${kind.base()}/messages/${doomed}`);
    await until(() => catchUps.length === 2 && status() === 'connected', 10_000);
    await catchUps[1];
    expect(kind.history().some((m) => m.id === doomed)).toBe(false);

    await catchUps[0];
    expect(kind.history().some((m) => m.id === doomed)).toBe(false);
    await expectMatchesService(kind);
  });
});
