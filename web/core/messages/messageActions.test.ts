import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { describeError } from '../api/errors';
import { useLocalService } from '../testing/localService';
import { selectMessage, useChannelMessageStore } from './channelMessageStore';
import { deleteChannelMessage, reportMessage, setPinned } from './messageActions';
import { readChannelMessage, type ChannelMessage } from './records';

// Pins, deletion and reports against the local service, in a fresh server of demo (owner), ayla and jonas
// (a member without the right to manage messages).
const service = useLocalService();
const store = () => useChannelMessageStore.getState();
let channelId = '';
let aylaId = '';
let jonasId = '';

async function post(authorId: string, content: string): Promise<ChannelMessage> {
  const message = readChannelMessage(await service.control('POST', 'messages', { channelId, authorId, content }))!;
  store().setMessages(channelId, [...(store().messages.get(channelId) ?? []), message], false, null);
  return message;
}

const stored = (messageId: string) => selectMessage(store(), channelId, messageId);

beforeAll(async () => {
  [aylaId, jonasId] = await Promise.all([service.userId('ayla'), service.userId('jonas')]);
  const server = await service.control<{ channels: { id: string; type: string }[] }>('POST', 'servers', {
    name: 'Actions',
    ownerUsername: 'demo',
    memberIds: [aylaId, jonasId],
  });
  channelId = server.channels.find((channel) => channel.type === 'text')!.id;
});

beforeEach(async () => {
  store().reset();
  await service.control('DELETE', 'faults');
  await service.signInAs('demo');
});

describe('pins', () => {
  it('stores the answered message, or marks the stored one when the answer is empty', async () => {
    const message = await post(aylaId, 'pin me');
    await setPinned(channelId, message.id, true);
    const pinnedAt = stored(message.id)!.pinnedAt;
    expect(pinnedAt).toEqual(expect.any(String));
    await setPinned(channelId, message.id, false);
    expect(stored(message.id)!.pinnedAt).toBeNull();

    await service.control('POST', 'faults', { path: `/api/channels/${channelId}/messages/${message.id}/pin`, status: 200, body: {} });
    await setPinned(channelId, message.id, true, () => new Date('2026-12-01T10:00:00Z'));
    expect(stored(message.id)!.pinnedAt).toBe('2026-12-01T10:00:00.000Z');
  });

  it('leaves the message as it was when pinning is refused', async () => {
    const message = await post(aylaId, 'not yours to pin');
    await service.signInAs('jonas');
    const failure = await setPinned(channelId, message.id, true).then(
      () => null,
      (err: unknown) => err,
    );
    expect(describeError(failure, 'chat.pinUpdateFailed')).toBe('You do not have permission for this action.');
    expect(stored(message.id)).toBe(message);
  });
});

describe('deletion', () => {
  it('removes another person’s message only with the right to manage messages', async () => {
    const message = await post(aylaId, 'delete me');
    await service.signInAs('jonas');
    await expect(deleteChannelMessage(channelId, message.id)).rejects.toThrow();
    expect(stored(message.id)).toBe(message);
    await service.signInAs('demo');
    await deleteChannelMessage(channelId, message.id);
    expect(stored(message.id)).toBeUndefined();
  });
});

describe('reports', () => {
  it('sends the trimmed reason once and tells a second report apart', async () => {
    const message = await post(aylaId, 'report me');
    await service.control('DELETE', 'requests');
    expect(await reportMessage({ channelId }, message.id, '  spam  ')).toBe('sent');
    expect(await reportMessage({ channelId }, message.id, '')).toBe('already');
    const requests = await service.control<{ path: string; body: unknown }[]>('GET', 'requests');
    expect(requests.filter((request) => request.path.endsWith('/report')).map((request) => request.body)).toEqual([{ reason: 'spam' }, {}]);
  });

  it('reports other failures as failures', async () => {
    const own = await post(await service.userId('demo'), 'my own');
    const failure = await reportMessage({ channelId }, own.id, 'x').then(
      () => null,
      (err: unknown) => err,
    );
    expect(describeError(failure, 'chat.reportFailed')).toBe('You cannot report your own message.');
    const tooLong = await post(aylaId, 'long reason');
    const refused = await reportMessage({ channelId }, tooLong.id, 'x'.repeat(501)).then(
      () => null,
      (err: unknown) => err,
    );
    expect(describeError(refused, 'chat.reportFailed')).toBe('The report reason must be 500 characters or fewer.');
  });
});
