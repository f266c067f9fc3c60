import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { describeError } from '../api/errors';
import { useLocalService } from '../testing/localService';
import { useChannelMessageStore } from './channelMessageStore';
import {
  applyReaction,
  clearAllReactions,
  loadReactionUsers,
  removeUserReaction,
  toggleReaction,
  withOwnReaction,
  type EmojiChoice,
  type ReactionScope,
} from './reactions';
import { readChannelMessage, type ChannelMessage, type Reaction } from './records';

const unicode = (emoji: string): EmojiChoice => ({ kind: 'unicode', unicodeEmoji: emoji });
const entry = (key: string, count: number, own: boolean): Reaction => ({
  key,
  kind: 'unicode',
  unicodeEmoji: key,
  customEmoji: null,
  count,
  reactedByCurrentUser: own,
});

describe('the local update when the service answers without a list', () => {
  const owl: EmojiChoice = { kind: 'custom', customEmoji: { id: 'e-1', name: 'owl', imageUrl: null } };
  it.each<[string, Reaction[], EmojiChoice, boolean, Reaction[]]>([
    ['removing the only own reaction drops the entry', [entry('👍', 1, true)], unicode('👍'), false, []],
    ['removing keeps others and clears the mark', [entry('👍', 3, true)], unicode('👍'), false, [entry('👍', 2, false)]],
    ['removing what one never added changes no count', [entry('👍', 2, false)], unicode('👍'), false, [entry('👍', 2, false)]],
    ['adding to others raises the count and marks it', [entry('🔥', 2, false)], unicode('🔥'), true, [entry('🔥', 3, true)]],
    ['adding twice does not count twice', [entry('🔥', 2, true)], unicode('🔥'), true, [entry('🔥', 2, true)]],
    ['a new emoji is appended with 1', [entry('🔥', 2, false)], unicode('🚀'), true, [entry('🔥', 2, false), entry('🚀', 1, true)]],
    [
      'a new custom emoji is appended by its id',
      [],
      owl,
      true,
      [
        {
          key: 'e-1',
          kind: 'custom',
          unicodeEmoji: null,
          customEmoji: { id: 'e-1', name: 'owl', imageUrl: null },
          count: 1,
          reactedByCurrentUser: true,
        },
      ],
    ],
  ])('%s', (_name, before, choice, adding, after) => {
    const frozen = Object.freeze(before.slice());
    expect(withOwnReaction(frozen, choice, adding)).toEqual(after);
  });
});

// Against the local service: a fresh server of demo (owner) and ayla, with a message of ayla's.
const service = useLocalService();
const store = () => useChannelMessageStore.getState();
let channelId = '';
let scope: ReactionScope;
let aylaId = '';
let demoId = '';

async function postAsAyla(content: string): Promise<ChannelMessage> {
  const message = readChannelMessage(await service.control('POST', 'messages', { channelId, authorId: aylaId, content }))!;
  store().setMessages(channelId, [...(store().messages.get(channelId) ?? []), message], false, null);
  return message;
}

/** Ayla reacts through her own session, outside this page's store. */
async function aylaReacts(messageId: string, emoji: string): Promise<void> {
  const { accessToken } = await service.session('ayla');
  const response = await fetch(`${service.origin}/api/channels/${channelId}/messages/${messageId}/reactions/me`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ unicodeEmoji: emoji }),
  });
  expect(response.status).toBe(200);
}

const reactionsOf = (messageId: string) =>
  store()
    .messages.get(channelId)!
    .find((message) => message.id === messageId)!.reactions;

beforeAll(async () => {
  [aylaId, demoId] = await Promise.all([service.userId('ayla'), service.userId('demo')]);
  const server = await service.control<{ id: string; channels: { id: string; type: string }[] }>('POST', 'servers', {
    name: 'Reactions',
    ownerUsername: 'demo',
    memberIds: [aylaId],
  });
  channelId = server.channels.find((channel) => channel.type === 'text')!.id;
  scope = { kind: 'channel', channelId, serverId: server.id };
});

beforeEach(async () => {
  store().reset();
  await service.signInAs('demo');
  await service.control('DELETE', 'faults');
});

describe('reactions against the service', () => {
  it('adds, toggles off and lists who reacted, in order', async () => {
    const message = await postAsAyla('react to me');
    await aylaReacts(message.id, '🔥');
    await toggleReaction(scope, message.id, unicode('🔥'));
    expect(reactionsOf(message.id)).toEqual([entry('🔥', 2, true)]);
    const users = await loadReactionUsers(scope, message.id, unicode('🔥'));
    expect(users.map((user) => [user.userId, user.isCurrentUser])).toEqual([
      [aylaId, false],
      [demoId, true],
    ]);
    // Picking the same emoji again removes the reaction instead of adding a second one.
    await toggleReaction(scope, message.id, unicode('🔥'));
    expect(reactionsOf(message.id)).toEqual([entry('🔥', 1, false)]);
  });

  it('updates the list itself when the answer carries none', async () => {
    const message = await postAsAyla('quiet answers');
    await applyReaction(scope, message.id, unicode('👍'), true);
    await service.control('POST', 'faults', {
      path: `/api/channels/${channelId}/messages/${message.id}/reactions/me`,
      status: 200,
      body: {},
    });
    await applyReaction(scope, message.id, unicode('👍'), false);
    expect(reactionsOf(message.id)).toEqual([]);
  });

  it('lets a moderator remove another person’s reaction and clear them all', async () => {
    const message = await postAsAyla('moderated');
    await aylaReacts(message.id, '🚀');
    await aylaReacts(message.id, '🎉');
    await removeUserReaction(channelId, message.id, aylaId, unicode('🚀'));
    expect(reactionsOf(message.id).map((reaction) => reaction.key)).toEqual(['🎉']);
    await clearAllReactions(scope, message.id);
    expect(reactionsOf(message.id)).toEqual([]);
  });

  it('refuses emoji the service does not know, leaving the message as it was', async () => {
    const message = await postAsAyla('bad keys');
    await applyReaction(scope, message.id, unicode('👍'), true);
    const before = reactionsOf(message.id);
    const unknown: EmojiChoice = {
      kind: 'custom',
      customEmoji: { id: '00000000-0000-0000-0000-000000000000', name: 'ghost', imageUrl: null },
    };
    const notEmoji = unicode('lol');
    for (const choice of [unknown, notEmoji]) {
      const failure = await applyReaction(scope, message.id, choice, true).then(
        () => null,
        (err: unknown) => err,
      );
      expect(describeError(failure, 'chat.reactionApplyFailed')).toBe('The message request is invalid.');
    }
    expect(reactionsOf(message.id)).toBe(before);
  });
});
