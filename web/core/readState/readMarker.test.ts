import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { messageApi } from '../api/modules/messages';
import { useLocalService } from '../testing/localService';
import { signInAs, userIdOf } from '../testing/sessions';
import { readReadState } from './records';
import { createReadMarker } from './readMarker';
import { useReadStateStore } from './readStateStore';

// Read marks against the real local service: local first, one in flight, never the same message twice.

const service = useLocalService();
const store = () => useReadStateStore.getState();
let channelId = '';
let aylaId = '';

interface RequestEntry {
  method: string;
  body?: { lastReadMessageId?: string };
}

const marksSent = async () =>
  (await service.control<RequestEntry[]>('GET', `requests?path=/api/channels/${channelId}/read-state&method=PUT`)).map(
    (entry) => entry.body?.lastReadMessageId,
  );

beforeAll(async () => {
  const world = await service.control<{ servers: { name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world');
  channelId = world.servers.find((s) => s.name === 'Deep Circuit')!.channels.find((c) => c.name === 'general')!.id;
  aylaId = await userIdOf(service, 'ayla');
});

beforeEach(async () => {
  store().reset();
  await signInAs(service, 'demo');
  await service.control('DELETE', 'requests');
});

describe('read marker', () => {
  it('shows the channel read at once, reports the newest message once, and a newer one after the first answer', async () => {
    store().applySnapshot(readReadState(await messageApi.getReadState(channelId))!);
    expect(store().counts.get(channelId)).toBe(12);
    const page = await messageApi.getMessages<{ id: string; createdAt: string }>(channelId);
    const newest = page.messages[page.messages.length - 1];
    await service.control('POST', 'delays', { path: `/api/channels/${channelId}/read-state`, method: 'PUT', ms: 300, count: 1 });

    const marker = createReadMarker(channelId);
    marker.report(true, newest);
    expect([store().counts.get(channelId), store().lastReadMessageId.get(channelId)]).toEqual([0, newest.id]);
    expect(store().firstUnreadMessageId.get(channelId)).toBeUndefined();

    // While the first mark is on its way: the same message again, then a newer one.
    marker.report(true, newest);
    const arrived = (await service.control('POST', 'messages', { channelId, authorId: aylaId, content: 'newer' })) as {
      id: string;
      createdAt: string;
    };
    marker.report(true, arrived);
    await expect.poll(marksSent, { timeout: 3000 }).toEqual([newest.id, arrived.id]);
    await expect.poll(() => store().lastReadMessageId.get(channelId)).toBe(arrived.id);
    expect(readReadState(await messageApi.getReadState(channelId))).toMatchObject({ unreadCount: 0, lastReadMessageId: arrived.id });

    // Scrolled up, or gone: nothing more is sent.
    marker.report(false, { id: 'later', createdAt: '' });
    marker.dispose();
    marker.report(true, { id: 'later', createdAt: '' });
    expect(await marksSent()).toEqual([newest.id, arrived.id]);
  });

  it('does not resend a mark that failed', async () => {
    await service.control('POST', 'faults', { path: `/api/channels/${channelId}/read-state`, method: 'PUT', count: 1, status: 500 });
    const marker = createReadMarker(channelId);
    marker.report(true, { id: 'does-not-matter', createdAt: '2026-01-01T00:00:00Z' });
    await expect.poll(marksSent).toHaveLength(1);
    marker.report(true, { id: 'does-not-matter', createdAt: '2026-01-01T00:00:00Z' });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(await marksSent()).toHaveLength(1);
  });
});
