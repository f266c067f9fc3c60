import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { useReadStateStore } from '../readState/readStateStore';
import { forgetEarlySnapshots, loadServerSnapshot, reloadServer } from '../servers/serverLoad';
import { useServerStore } from '../servers/serverStore';
import { useLocalService, type DemoIds } from '../testing/localService';
import { installRecordedVoice, type RecordedVoice } from '../testing/voice';
import { EARLY_BOOT_MS, forgetBootRequests, startBootRequests, takeBootRequests } from './bootRequests';

// The boot's requests sent ahead at start-up, against the local service: what goes out, and that the loads
// that store the answers take them instead of asking again.

const service = useLocalService('demo');
let ids: DemoIds;
let welcome: string;
let voice: RecordedVoice;

beforeAll(async () => {
  ids = await service.demoIds();
  const world = await service.world();
  welcome = world.servers.find((server) => server.id === ids.deep)!.channels.find((channel) => channel.name === 'welcome')!.id;
});

beforeEach(async () => {
  voice = installRecordedVoice();
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useChannelMessageStore.getState().reset();
  await service.signInAs('demo');
  await service.control('DELETE', 'requests');
});

afterEach(() => {
  vi.useRealTimers();
  forgetBootRequests();
  forgetEarlySnapshots();
  voice.uninstall();
});

/** How often each GET path under /api reached the service since the log was cleared. */
async function requestCounts(): Promise<Record<string, number>> {
  const log = await service.control<{ method: string; path: string }[]>('GET', 'requests');
  const counts: Record<string, number> = {};
  for (const entry of log) if (entry.method === 'GET' && entry.path.startsWith('/api/')) counts[entry.path] = (counts[entry.path] ?? 0) + 1;
  return counts;
}

const structurePaths = (serverId: string) => [
  `/api/servers/${serverId}`,
  `/api/servers/${serverId}/channels/categories`,
  `/api/servers/${serverId}/channels`,
  `/api/servers/${serverId}/members`,
  `/api/servers/${serverId}/members/directory`,
  `/api/servers/${serverId}/read-states`,
  `/api/servers/${serverId}/roles`,
  `/api/servers/${serverId}/commands`,
  `/api/servers/${serverId}/voice-state`,
];

describe('boot requests sent ahead', { timeout: 30_000 }, () => {
  it('ask for the first server and its topmost text channel before any load does; the loads take them, once', async () => {
    startBootRequests();
    // The newest messages of #welcome (Deep Circuit's topmost text channel) arrive without any view asking.
    await vi.waitFor(() => expect(useChannelMessageStore.getState().messages.get(welcome)?.length).toBeGreaterThan(0));

    const requests = takeBootRequests();
    const servers = await requests.servers;
    expect(servers[0].id).toBe(ids.deep);
    await Promise.all([requests.center, requests.overview, requests.conversations]);
    const channels = await loadServerSnapshot(ids.deep);
    expect(channels.find((channel) => channel.type === 'text')?.id).toBe(welcome);
    expect(useServerStore.getState().members[ids.deep]?.length).toBeGreaterThan(1);

    const counts = await requestCounts();
    for (const path of ['/api/servers', '/api/friends', '/api/conversations', '/api/notifications', `/api/channels/${welcome}/messages`]) {
      expect(counts[path], path).toBe(1);
    }
    for (const path of structurePaths(ids.deep)) expect(counts[path], path).toBe(1);

    // Taken once: the next boot (after a failed one, say) and the next load ask afresh.
    await takeBootRequests().servers;
    await loadServerSnapshot(ids.deep);
    const again = await requestCounts();
    expect(again['/api/servers']).toBe(2);
    expect(again[`/api/servers/${ids.deep}/channels`]).toBe(2);
    // (that boot asked for the first channel's messages again too: let the answer land before the next case)
    await vi.waitFor(async () => expect((await requestCounts())[`/api/channels/${welcome}/messages`]).toBe(2));
    await vi.waitFor(() => expect(useChannelMessageStore.getState().loading.get(welcome)).toBeFalsy());
  });

  it('leave the first server alone while a voice session waits to be resumed (it opens a server of its own)', async () => {
    voice.engine.readVoiceResume.mockReturnValue({ scope: 'channel', roomId: 'lounge', serverId: ids.owls });
    startBootRequests();
    const requests = takeBootRequests();
    await Promise.all([requests.servers, requests.center, requests.overview, requests.conversations]);
    // A structure request would have followed the server list at once.
    await new Promise((resolve) => setTimeout(resolve, 300));
    const counts = await requestCounts();
    expect(counts['/api/servers']).toBe(1);
    expect(Object.keys(counts).filter((path) => path.startsWith(`/api/servers/${ids.deep}`))).toEqual([]);
    expect(useChannelMessageStore.getState().messages.get(welcome)).toBeUndefined();
  });

  it('are not used once they are old, and a structure is read afresh once a change of the server was announced', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    startBootRequests();
    await vi.waitFor(() => expect(useChannelMessageStore.getState().messages.get(welcome)).toBeDefined());
    vi.setSystemTime(Date.now() + EARLY_BOOT_MS + 1);
    await takeBootRequests().servers;
    await loadServerSnapshot(ids.deep);
    const stale = await requestCounts();
    expect(stale['/api/servers']).toBe(2);
    expect(stale[`/api/servers/${ids.deep}/channels`]).toBe(2);
    vi.useRealTimers();

    // Sent ahead, then the server changed (a hub event reloads it): the reload does not take the older answers.
    useServerStore.getState().setServers(await takeBootRequests().servers);
    await vi.waitFor(async () => expect((await requestCounts())[`/api/servers/${ids.deep}/voice-state`]).toBe(3));
    await reloadServer(ids.deep);
    expect((await requestCounts())[`/api/servers/${ids.deep}/channels`]).toBe(4);
    await vi.waitFor(async () => expect((await requestCounts())[`/api/channels/${welcome}/messages`]).toBe(3));
    await vi.waitFor(() => expect(useChannelMessageStore.getState().loading.get(welcome)).toBeFalsy());
  });
});
