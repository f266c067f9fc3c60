import { beforeEach, describe, expect, it } from 'vitest';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from './channelMessageStore';
import { historyOf, isLoadedHistory } from './histories';
import {
  boundOpenChannel,
  boundOpenConversation,
  channelLeft,
  channelShown,
  conversationLeft,
  conversationShown,
  forgetHistoryVisits,
  KEPT_OUT_OF_VIEW,
  OPEN_HISTORY_BOUND,
  openHistoryBound,
  RELEASE_AFTER_MS,
} from './historyBounds';
import { readMessage, type ChannelMessage, type ConversationMessage } from './records';

const store = () => useChannelMessageStore.getState();
const message = (channelId: string, n: number): ChannelMessage =>
  readMessage({
    id: `${channelId}-${n}`,
    channelId,
    authorId: 'ayla',
    authorDisplayName: 'Ayla',
    content: `m${n}`,
    createdAt: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString(),
  }) as ChannelMessage;
const history = (channelId: string, count: number) => Array.from({ length: count }, (_, n) => message(channelId, n));
const ids = (channelId: string) => historyOf(store(), channelId).messages.map((m) => m.id);

beforeEach(() => {
  store().reset();
  useConversationStore.getState().reset();
  forgetHistoryVisits();
  delete window.__VESMARO_CONFIG__;
});

describe('the memory bound of channels out of view', () => {
  it('keeps the newest messages of a channel left, and pages back from the oldest kept one', () => {
    store().setMessages('a', history('a', 250), false, 'a-0');
    channelLeft('a', 0);
    const kept = historyOf(store(), 'a');
    expect(kept.messages).toHaveLength(KEPT_OUT_OF_VIEW);
    expect(kept.messages.at(-1)!.id).toBe('a-249');
    expect(kept.hasMore).toBe(true);
    expect(kept.oldestId).toBe(kept.messages[0].id);
    // A short history is kept as it is, with its paging position.
    store().setMessages('b', history('b', 30), false, 'b-0');
    channelLeft('b', 0);
    expect(historyOf(store(), 'b')).toMatchObject({ hasMore: false, oldestId: 'b-0' });
    expect(ids('b')).toHaveLength(30);
    // Live messages of a channel whose first page never came are cut but stay no loaded history.
    for (let n = 0; n < 150; n++) store().appendMessage(message('live', n));
    channelLeft('live', 0);
    expect(ids('live')).toHaveLength(KEPT_OUT_OF_VIEW);
    expect(isLoadedHistory(store(), 'live')).toBe(false);
  });

  it('lets go of channels not shown for a while, cuts those left since, and spares the open one', () => {
    store().setMessages('old', history('old', 10), false, 'old-0');
    store().setMessages('recent', history('recent', 10), false, 'recent-0');
    store().setMessages('open', history('open', 300), false, 'open-0');
    channelLeft('old', 0);
    channelLeft('recent', RELEASE_AFTER_MS / 2);
    // Messages reached the recent channel while it was out of view.
    for (let n = 10; n < 150; n++) store().appendMessage(message('recent', n));
    channelShown('open');
    channelLeft('other', RELEASE_AFTER_MS);
    expect(store().messages.has('old')).toBe(false);
    expect(ids('recent')).toHaveLength(KEPT_OUT_OF_VIEW);
    expect(ids('recent').at(-1)).toBe('recent-149');
    expect(ids('open')).toHaveLength(300);
  });

  it('leaves a history alone while it loads, and a channel shown again is not let go', () => {
    store().setMessages('busy', history('busy', 200), true, 'busy-0');
    store().setLoading('busy', true);
    channelLeft('busy', 0);
    expect(ids('busy')).toHaveLength(200);
    channelLeft('x', RELEASE_AFTER_MS);
    expect(ids('busy')).toHaveLength(200);
    // Once loaded, a later leave lets it go.
    store().setLoading('busy', false);
    channelLeft('x', RELEASE_AFTER_MS + 1);
    expect(store().messages.has('busy')).toBe(false);

    store().setMessages('back', history('back', 20), false, 'back-0');
    channelLeft('back', 0);
    channelShown('back');
    channelLeft('x', 2 * RELEASE_AFTER_MS);
    expect(ids('back')).toHaveLength(20);
  });

  it('treats conversations left the same way, apart from channels', () => {
    const conversations = useConversationStore.getState;
    const note = (id: string, n: number) =>
      ({ ...message(id, n), channelId: undefined, conversationId: id }) as unknown as ConversationMessage;
    const notes = (id: string, count: number) => Array.from({ length: count }, (_, n) => note(id, n));
    conversations().setMessages('dm', notes('dm', 250), false, 'dm-0');
    conversations().setMessages('group', notes('group', 20), false, 'group-0');
    store().setMessages('dm', history('dm', 250), false, 'dm-0');
    conversationLeft('dm', 0);
    expect(conversations().messages.get('dm')).toHaveLength(KEPT_OUT_OF_VIEW);
    expect(historyOf(conversations(), 'dm')).toMatchObject({ hasMore: true, oldestId: 'dm-150' });
    // A channel with the same id is not touched by a conversation's visit, nor the reverse.
    expect(ids('dm')).toHaveLength(250);
    conversationLeft('group', RELEASE_AFTER_MS / 2);
    conversationShown('group');
    channelLeft('other', 2 * RELEASE_AFTER_MS);
    expect(conversations().messages.has('dm')).toBe(true);
    conversationLeft('other', RELEASE_AFTER_MS);
    expect(conversations().messages.has('dm')).toBe(false);
    expect(conversations().messages.get('group')).toHaveLength(20);
    // Sign-out forgets the visits: nothing left earlier is let go afterwards.
    conversations().setMessages('dm', notes('dm', 10), false, 'dm-0');
    conversationLeft('dm', 0);
    forgetHistoryVisits();
    conversationLeft('x', 2 * RELEASE_AFTER_MS);
    expect(conversations().messages.get('dm')).toHaveLength(10);
  });
});

describe('the bound of the history on screen', () => {
  const bound = { limit: 60, keep: 40 };
  /** A channel with `count` loaded messages, its older ones still on the service. */
  const loaded = (count: number) => store().setMessages('open', history('open', count), true, 'open-0');

  it('cuts back to the newest messages once past the bound while the reader is at the end; paging back starts from the oldest kept', () => {
    loaded(60);
    expect(boundOpenChannel('open', true, bound)).toBe(false);
    store().appendMessage(message('open', 60));
    expect(boundOpenChannel('open', true, bound)).toBe(true);
    const kept = historyOf(store(), 'open');
    expect(kept.messages.map((m) => m.id)).toEqual(
      history('open', 61)
        .slice(-40)
        .map((m) => m.id),
    );
    expect(kept).toMatchObject({ hasMore: true, oldestId: 'open-21', loading: false });
    // Below the bound again: the next messages do not cut until it is passed once more.
    for (let n = 61; n < 81; n++) store().appendMessage(message('open', n));
    expect(boundOpenChannel('open', true, bound)).toBe(false);
    expect(ids('open')).toHaveLength(60);
  });

  it.each([
    ['the reader is reading older messages', () => false],
    ['a page is loading', () => (store().setLoading('open', true), true)],
    ['a jump is on its way', () => (store().queueJumpTarget({ channelId: 'open', messageId: 'open-3', source: 'reply' }), true)],
    ['a jumped-to message is highlighted', () => (store().setHighlightedMessageId('open-3'), true)],
  ])('leaves the history whole while %s', (_case, arrange) => {
    loaded(100);
    const atEnd = arrange();
    expect(boundOpenChannel('open', atEnd, bound)).toBe(false);
    expect(ids('open')).toHaveLength(100);
  });

  it('leaves live messages of a channel whose first page never came to the out-of-view rule', () => {
    for (let n = 0; n < 100; n++) store().appendMessage(message('live', n));
    expect(boundOpenChannel('live', true, bound)).toBe(false);
    expect(ids('live')).toHaveLength(100);
  });

  it('bounds the conversation on screen by the same rule', () => {
    const conversations = useConversationStore.getState;
    const note = (n: number) => ({ ...message('dm', n), channelId: undefined, conversationId: 'dm' }) as unknown as ConversationMessage;
    conversations().setMessages(
      'dm',
      Array.from({ length: 61 }, (_, n) => note(n)),
      true,
      'dm-0',
    );
    expect(boundOpenConversation('dm', false, bound)).toBe(false);
    expect(boundOpenConversation('dm', true, bound)).toBe(true);
    expect(historyOf(conversations(), 'dm')).toMatchObject({ hasMore: true, oldestId: 'dm-21' });
    expect(conversations().messages.get('dm')).toHaveLength(40);
  });

  it('takes a sound bound from the injected configuration (tests set a small one), else the standard one', () => {
    expect(openHistoryBound()).toEqual(OPEN_HISTORY_BOUND);
    for (const given of [
      { limit: 10, keep: 10 },
      { limit: 10, keep: 0 },
      { limit: 10.5, keep: 5 },
    ]) {
      window.__VESMARO_CONFIG__ = { openHistoryBound: given };
      expect(openHistoryBound()).toEqual(OPEN_HISTORY_BOUND);
    }
    window.__VESMARO_CONFIG__ = { openHistoryBound: { limit: 12, keep: 8 } };
    expect(openHistoryBound()).toEqual({ limit: 12, keep: 8 });
  });
});
