import { beforeEach, describe, expect, it, vi } from 'vitest';
import { selectMessage, useChannelMessageStore } from './channelMessageStore';
import { historyOf } from './histories';
import { readMessage, type ChannelMessage } from './records';

const channels = () => useChannelMessageStore.getState();

const message = (id: string, extra: Record<string, unknown> = {}): ChannelMessage =>
  readMessage({
    id,
    channelId: 'c1',
    authorId: 'ayla',
    authorDisplayName: 'Ayla',
    content: id,
    createdAt: '2026-01-01T10:00:00Z',
    ...extra,
  }) as ChannelMessage;

beforeEach(() => {
  channels().reset();
});

describe('channel message store', () => {
  it('copies only the list of the channel a message arrives in, and ignores a second copy', () => {
    channels().setMessages('c1', [message('a')], false, 'a');
    channels().setMessages('c2', [message('x', { channelId: 'c2' })], false, 'x');
    const other = channels().messages.get('c2');
    const listener = vi.fn();
    const unsubscribe = useChannelMessageStore.subscribe(listener);

    channels().appendMessage(message('b'));
    channels().appendMessage(message('b'));
    expect(
      channels()
        .messages.get('c1')!
        .map((m) => m.id),
    ).toEqual(['a', 'b']);
    expect(channels().messages.get('c2')).toBe(other);
    expect(listener).toHaveBeenCalledTimes(1);
    // An event for a channel never loaded starts a list of one message.
    channels().appendMessage(message('n', { channelId: 'c9' }));
    expect(
      channels()
        .messages.get('c9')!
        .map((m) => m.id),
    ).toEqual(['n']);
    unsubscribe();
  });

  it('logs and leaves out a message without its id or channel instead of failing', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const before = channels().messages;
    channels().appendMessage({ id: 'x' } as ChannelMessage);
    channels().updateMessage(null as unknown as ChannelMessage);
    expect(channels().messages).toBe(before);
    expect(warn).toHaveBeenCalledWith('[messages] skipped a message: no id or channelId');
    warn.mockRestore();
  });

  it('prepends an overlapping older page without duplicates', () => {
    channels().setMessages('c1', [message('c'), message('d')], true, 'c');
    channels().prependMessages('c1', [message('a'), message('b'), message('c')], false, 'a');
    expect(
      channels()
        .messages.get('c1')!
        .map((m) => m.id),
    ).toEqual(['a', 'b', 'c', 'd']);
    expect(historyOf(channels(), 'c1')).toMatchObject({ hasMore: false, oldestId: 'a' });
  });

  it('brings an edit to the history, to a held search result, to the reply target and to quoting replies', () => {
    const original = message('a');
    channels().setMessages('c1', [original, message('r', { replyTo: { id: 'a', authorId: 'ayla', content: 'a' } })], false, 'a');
    channels().setReplyTarget('c1', original);
    channels().holdMessages([message('old', { content: 'found by search' }), original]);
    expect([...channels().detachedMessages.keys()]).toEqual(['old']);

    const edited = message('a', { content: 'edited', editedAt: '2026-01-01T11:00:00Z' });
    channels().updateMessage(edited);
    channels().updateMessage(message('old', { content: 'edited elsewhere' }));
    expect(selectMessage(channels(), 'c1', 'a')).toBe(edited);
    expect(channels().replyTargets.get('c1')).toBe(edited);
    expect(channels().messages.get('c1')![1].replyTo?.content).toBe('edited');
    expect(selectMessage(channels(), 'c1', 'old')?.content).toBe('edited elsewhere');

    channels().setMessageReactions('c1', 'old', [
      { key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 1, reactedByCurrentUser: true },
    ]);
    expect(selectMessage(channels(), 'c1', 'old')?.reactions).toHaveLength(1);
    channels().releaseMessages(['old']);
    expect(selectMessage(channels(), 'c1', 'old')).toBeUndefined();
  });

  it('updates a profile in messages, reply references and reply targets, leaving other authors alone', () => {
    const byMert = message('m', { authorId: 'mert', authorDisplayName: 'Mert', authorAvatarUrl: 'mert.png' });
    channels().setMessages(
      'c1',
      [
        message('a', { authorAvatarUrl: 'old.png' }),
        message('r', { authorId: 'mert', replyTo: { authorId: 'ayla', authorDisplayName: 'Ayla', authorAvatarUrl: 'old.png' } }),
        byMert,
      ],
      false,
      'a',
    );
    channels().setReplyTarget('c2', message('t', { channelId: 'c2' }));

    channels().updateAuthorProfile('ayla', { authorDisplayName: 'Ayla K', authorAvatarUrl: null });
    const [a, r, m] = channels().messages.get('c1')!;
    expect(a).toMatchObject({ authorDisplayName: 'Ayla K', authorAvatarUrl: null });
    // a null value keeps the old one in a reply reference
    expect(r.replyTo).toMatchObject({ authorDisplayName: 'Ayla K', authorAvatarUrl: 'old.png' });
    expect(m).toBe(byMert);
    expect(channels().replyTargets.get('c2')).toMatchObject({ authorDisplayName: 'Ayla K' });
  });

  it('queues a jump once while it loads, and again after it was handled', () => {
    const target = { serverId: 's1', channelId: 'c1', messageId: 'a', source: 'notification' as const };
    channels().queueJumpTarget(target);
    const pending = channels().pendingJumpTarget;
    channels().queueJumpTarget({ ...target });
    expect(channels().pendingJumpTarget).toBe(pending);
    channels().setJumpLoading(false);
    channels().queueJumpTarget({ ...target });
    expect(channels().pendingJumpTarget).not.toBe(pending);
    expect(channels().jumpLoading).toBe(true);
  });
});
