import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { messageApi } from '../api/modules/messages';
import { loadConversationHistory, loadOlderConversationMessages } from '../conversations/conversationHistory';
import { useConversationStore } from '../conversations/conversationStore';
import { useLocalService } from '../testing/localService';
import { signInAs, userIdOf } from '../testing/sessions';
import { loadChannelHistory, loadOlderChannelMessages } from './channelHistory';
import { useChannelMessageStore } from './channelMessageStore';
import { historyOf } from './histories';
import { boundOpenChannel } from './historyBounds';
import { readChannelMessage, readConversationMessage, type ChannelMessage } from './records';

// Histories against the real local service: pages of 50 oldest first, jump windows of 25 + 25, and a
// history that changes while a page is on its way.

const service = useLocalService();
const store = () => useChannelMessageStore.getState();
const contents = (channelId: string) => (store().messages.get(channelId) ?? []).map((message) => message.content);
const numbered = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `m${from + i}`);

let aylaId = '';

/** A fresh server of demo and ayla; answers its first text channel. */
async function freshChannel(): Promise<string> {
  const { channels } = await service.control<{ channels: { id: string; type: string }[] }>('POST', 'servers', {
    name: 'History',
    ownerUsername: 'demo',
    memberIds: [aylaId],
  });
  return channels.find((channel) => channel.type === 'text')!.id;
}

async function post(channelId: string, content: string, replyToMessageId?: string): Promise<ChannelMessage> {
  const raw = await service.control('POST', 'messages', { channelId, authorId: aylaId, content, replyToMessageId });
  return readChannelMessage(raw)!;
}

async function postMany(channelId: string, count: number): Promise<ChannelMessage[]> {
  const out: ChannelMessage[] = [];
  for (let i = 1; i <= count; i++) out.push(await post(channelId, `m${i}`));
  return out;
}

beforeAll(async () => {
  aylaId = await userIdOf(service, 'ayla');
});

beforeEach(async () => {
  store().reset();
  await signInAs(service, 'demo');
});

describe('channel history', () => {
  it('pages back in fifties, oldest first, and stops at the start of the channel', async () => {
    const channelId = await freshChannel();
    const posted = await postMany(channelId, 101);

    await loadChannelHistory(channelId);
    expect(contents(channelId)).toEqual(numbered(52, 101));
    expect(store().hasMore.get(channelId)).toBe(true);
    expect(store().oldestId.get(channelId)).toBe(posted[51].id);

    await expect(loadOlderChannelMessages(channelId)).resolves.toBe(true);
    expect(contents(channelId)).toEqual(numbered(2, 101));
    expect(store().hasMore.get(channelId)).toBe(true);

    // The last page holds one message; after it nothing older is asked for.
    await loadOlderChannelMessages(channelId);
    expect(contents(channelId)).toEqual(numbered(1, 101));
    expect(store().hasMore.get(channelId)).toBe(false);
    await expect(loadOlderChannelMessages(channelId)).resolves.toBe(false);
    expect(store().loading.get(channelId)).toBe(false);
  });

  it('pages back after the open history was cut back, joining the kept messages without gaps or repeats', async () => {
    const channelId = await freshChannel();
    const posted = await postMany(channelId, 130);
    await loadChannelHistory(channelId);
    // Messages arrive live while the reader follows the end; past the bound the history is cut to the newest 30.
    for (const n of [131, 132, 133]) store().appendMessage(await post(channelId, `m${n}`));
    expect(boundOpenChannel(channelId, true, { limit: 50, keep: 30 })).toBe(true);
    expect(contents(channelId)).toEqual(numbered(104, 133));
    expect(historyOf(store(), channelId)).toMatchObject({ hasMore: true, oldestId: posted[103].id });
    let pages = 0;
    while (await loadOlderChannelMessages(channelId)) pages++;
    expect(pages).toBe(3);
    expect(contents(channelId)).toEqual(numbered(1, 133));
    expect(store().hasMore.get(channelId)).toBe(false);
  });

  it('shares a newest-page load asked for twice while it runs; a later load asks again', async () => {
    const channelId = await freshChannel();
    await postMany(channelId, 3);
    await service.control('DELETE', 'requests');
    const first = loadChannelHistory(channelId);
    expect(loadChannelHistory(channelId)).toBe(first);
    await first;
    expect(contents(channelId)).toEqual(numbered(1, 3));
    await loadChannelHistory(channelId);
    const pages = await service.control<unknown[]>('GET', `requests?path=/api/channels/${channelId}/messages&method=GET`);
    expect(pages).toHaveLength(2);
  });

  it('loads an empty channel as an empty, finished history', async () => {
    const channelId = await freshChannel();
    await loadChannelHistory(channelId);
    expect(historyOf(store(), channelId)).toEqual({ messages: [], hasMore: false, oldestId: null, loading: false });
    expect(store().messages.has(channelId)).toBe(true);
    expect(store().jumpLoading).toBe(false);
    await expect(loadOlderChannelMessages(channelId)).resolves.toBe(false);
  });

  it('jumps to the window of 25 before and 25 after a message, highlights it and pages back from there', async () => {
    const channelId = await freshChannel();
    const posted = await postMany(channelId, 90);
    store().queueJumpTarget({ serverId: null, channelId, messageId: posted[29].id, source: 'notification' });

    await loadChannelHistory(channelId);
    expect(contents(channelId)).toEqual(numbered(5, 55));
    expect(store()).toMatchObject({
      pendingJumpTarget: null,
      highlightedMessageId: posted[29].id,
      // cleared by the timeline once the message is on screen
      jumpLoading: true,
    });
    expect(historyOf(store(), channelId)).toMatchObject({ hasMore: true, oldestId: posted[4].id });

    await loadOlderChannelMessages(channelId);
    expect(contents(channelId)).toEqual(numbered(1, 55));
    expect(store().hasMore.get(channelId)).toBe(false);
  });

  it('shows a reply to a deleted message as such, and a jump to the deleted message falls back to the newest page', async () => {
    const channelId = await freshChannel();
    const original = await post(channelId, 'original');
    const reply = await post(channelId, 'reply', original.id);
    await post(channelId, 'after');

    // Deleted while loaded: the message leaves, the reply keeps its place and shows it as deleted.
    await loadChannelHistory(channelId);
    store().setReplyTarget(channelId, original);
    await messageApi.delete(channelId, original.id);
    store().deleteMessage(channelId, original.id);
    expect(contents(channelId)).toEqual(['reply', 'after']);
    expect(store().messages.get(channelId)![0].replyTo).toMatchObject({ id: original.id, isDeleted: true, content: '' });
    expect(store().replyTargets.get(channelId)).toBeNull();

    // A fresh load says the same, and a jump to the deleted message opens the newest page without a highlight.
    store().reset();
    store().queueJumpTarget({ channelId, messageId: original.id, source: 'reply' });
    await loadChannelHistory(channelId);
    expect(contents(channelId)).toEqual(['reply', 'after']);
    expect(store().messages.get(channelId)![0]).toMatchObject({ id: reply.id, replyTo: { isDeleted: true } });
    expect(store()).toMatchObject({ pendingJumpTarget: null, highlightedMessageId: null, jumpLoading: false });
  });

  it('keeps what happened while a page was on its way: new messages stay, deleted ones stay gone', async () => {
    const channelId = await freshChannel();
    const posted = await postMany(channelId, 3);
    await service.control('POST', 'delays', { path: `/api/channels/${channelId}/messages`, ms: 400, count: 1 });

    const loading = loadChannelHistory(channelId);
    await expect.poll(() => store().loading.get(channelId)).toBe(true);
    // What the hub would bring meanwhile: a new message and the deletion of one the page already holds.
    const arrived = await post(channelId, 'arrived');
    store().appendMessage(arrived);
    await messageApi.delete(channelId, posted[1].id);
    store().deleteMessage(channelId, posted[1].id);
    await loading;

    expect(contents(channelId)).toEqual(['m1', 'm3', 'arrived']);
    // The next event for a message the page brought changes nothing twice.
    store().appendMessage(arrived);
    expect(contents(channelId)).toEqual(['m1', 'm3', 'arrived']);
  });

  it('keeps the list when the newest page fails and clears the loading flag', async () => {
    const channelId = await freshChannel();
    await postMany(channelId, 2);
    await loadChannelHistory(channelId);
    const before = store().messages.get(channelId);
    await service.control('POST', 'faults', { path: `/api/channels/${channelId}/messages`, count: 1, status: 500 });

    await expect(loadChannelHistory(channelId)).rejects.toBeTruthy();
    expect(store().messages.get(channelId)).toBe(before);
    expect(store().loading.get(channelId)).toBe(false);
  });
});

describe('conversation history', () => {
  it('loads the summary and the newest page together, and keeps the summary in step with new messages', async () => {
    const world = await service.world();
    const direct = world.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(aylaId) && c.memberIds.length === 2)!;
    const conversations = () => useConversationStore.getState();
    conversations().reset();

    await loadConversationHistory(direct.id);
    const history = historyOf(conversations(), direct.id);
    expect(history).toMatchObject({ hasMore: false, loading: false });
    expect(history.messages).toHaveLength(24);
    expect(conversations().summaries[direct.id].lastMessage?.id).toBe(history.messages[23].id);
    await expect(loadOlderConversationMessages(direct.id)).resolves.toBe(false);

    const raw = await service.control('POST', 'messages', { conversationId: direct.id, authorId: aylaId, content: 'one more' });
    conversations().appendMessage(readConversationMessage(raw)!);
    expect(conversations().summaries[direct.id].lastMessage?.content).toBe('one more');
  });
});
