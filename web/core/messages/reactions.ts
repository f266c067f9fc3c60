// Reactions on channel and conversation messages: the request that names an emoji, the local update used when
// the service answers without the new list, and the operations that apply a reaction, remove another
// person's, clear them all and read who reacted. Every operation stores what the service answered in the
// store that owns the message; failures reach the caller.
import { conversationApi } from '../api/modules/conversations';
import { messageApi } from '../api/modules/messages';
import { isFields, readList, textOr, textOrNull, boolOr, idText } from '../api/fields';
import type { ReactionKey } from '../api/records';
import { useConversationStore } from '../conversations/conversationStore';
import { selectMessage, useChannelMessageStore } from './channelMessageStore';
import { readReactions, type CustomEmojiRef, type Reaction } from './records';

/** Where a message lives, for the reaction requests. */
export type ReactionScope =
  { kind: 'channel'; channelId: string; serverId: string | null } | { kind: 'conversation'; conversationId: string };

/** An emoji to react with: a unicode character or a custom emoji. */
export type EmojiChoice = { kind: 'unicode'; unicodeEmoji: string } | { kind: 'custom'; customEmoji: CustomEmojiRef };

/** The choice that an existing reaction stands for. */
export function choiceOf(reaction: Reaction): EmojiChoice {
  return reaction.kind === 'custom' && reaction.customEmoji
    ? { kind: 'custom', customEmoji: reaction.customEmoji }
    : { kind: 'unicode', unicodeEmoji: reaction.unicodeEmoji ?? reaction.key };
}

export function reactionRequest(choice: EmojiChoice): ReactionKey {
  return choice.kind === 'custom' ? { customEmojiId: choice.customEmoji.id } : { unicodeEmoji: choice.unicodeEmoji };
}

/** Whether a reaction entry is the one a choice names. */
export function isReactionOf(reaction: Reaction, choice: EmojiChoice): boolean {
  if (choice.kind === 'custom')
    return reaction.kind === 'custom' && (reaction.customEmoji?.id === choice.customEmoji.id || reaction.key === choice.customEmoji.id);
  return reaction.kind === 'unicode' && (reaction.unicodeEmoji ?? reaction.key) === choice.unicodeEmoji;
}

/** The emoji's name: a custom emoji's name, else the character, else `fallback`. */
export function emojiName(choice: EmojiChoice | Reaction, fallback = 'emoji'): string {
  const custom = 'customEmoji' in choice ? choice.customEmoji : null;
  if (custom?.name) return custom.name;
  const unicode = 'unicodeEmoji' in choice ? choice.unicodeEmoji : null;
  return unicode || fallback;
}

/**
 * The list after the current user added or removed `choice`, for answers that carry no list: removing lowers
 * the count (not below 0) and clears the own mark; adding raises it unless already reacted; entries at 0 go;
 * adding a new emoji appends it with a count of 1.
 */
export function withOwnReaction(reactions: readonly Reaction[], choice: EmojiChoice, adding: boolean): Reaction[] {
  const index = reactions.findIndex((reaction) => isReactionOf(reaction, choice));
  if (index < 0) {
    if (!adding) return reactions.slice();
    const entry: Reaction =
      choice.kind === 'custom'
        ? {
            key: choice.customEmoji.id,
            kind: 'custom',
            unicodeEmoji: null,
            customEmoji: choice.customEmoji,
            count: 1,
            reactedByCurrentUser: true,
          }
        : {
            key: choice.unicodeEmoji,
            kind: 'unicode',
            unicodeEmoji: choice.unicodeEmoji,
            customEmoji: null,
            count: 1,
            reactedByCurrentUser: true,
          };
    return [...reactions, entry];
  }
  const current = reactions[index];
  const count = adding
    ? current.count + (current.reactedByCurrentUser ? 0 : 1)
    : Math.max(0, current.count - (current.reactedByCurrentUser ? 1 : 0));
  const next = reactions.slice();
  if (count === 0) next.splice(index, 1);
  else next[index] = { ...current, count, reactedByCurrentUser: adding };
  return next;
}

function storedReactions(scope: ReactionScope, messageId: string): Reaction[] {
  if (scope.kind === 'channel') return selectMessage(useChannelMessageStore.getState(), scope.channelId, messageId)?.reactions ?? [];
  const list = useConversationStore.getState().messages.get(scope.conversationId) ?? [];
  return list.find((message) => message.id === messageId)?.reactions ?? [];
}

function storeReactions(scope: ReactionScope, messageId: string, reactions: Reaction[]): void {
  if (scope.kind === 'channel') useChannelMessageStore.getState().setMessageReactions(scope.channelId, messageId, reactions);
  else useConversationStore.getState().setConversationMessageReactions(scope.conversationId, messageId, reactions);
}

/** The `reactions` of an answer, or null when it carries none. */
function answeredReactions(answer: unknown): Reaction[] | null {
  return isFields(answer) && Array.isArray(answer.reactions) ? readReactions(answer.reactions) : null;
}

/** Adds or removes the current user's reaction and stores the outcome. */
export async function applyReaction(scope: ReactionScope, messageId: string, choice: EmojiChoice, adding: boolean): Promise<void> {
  const key = reactionRequest(choice);
  let answer: unknown;
  if (scope.kind === 'channel') {
    answer = adding
      ? await messageApi.addReaction(scope.channelId, messageId, key)
      : await messageApi.removeReaction(scope.channelId, messageId, key);
  } else {
    answer = adding
      ? await conversationApi.addReaction(scope.conversationId, messageId, key)
      : await conversationApi.removeReaction(scope.conversationId, messageId, key);
  }
  storeReactions(scope, messageId, answeredReactions(answer) ?? withOwnReaction(storedReactions(scope, messageId), choice, adding));
}

/** Picking an emoji toggles it: an emoji the user already reacted with is removed, any other is added. */
export function toggleReaction(scope: ReactionScope, messageId: string, choice: EmojiChoice): Promise<void> {
  const own = storedReactions(scope, messageId).some((reaction) => isReactionOf(reaction, choice) && reaction.reactedByCurrentUser);
  return applyReaction(scope, messageId, choice, !own);
}

/** Removes one person's reaction (a moderator, or the user's own row); channel messages only. */
export async function removeUserReaction(channelId: string, messageId: string, userId: string, choice: EmojiChoice): Promise<void> {
  const answer = await messageApi.removeUserReaction(channelId, messageId, userId, reactionRequest(choice));
  const reactions = answeredReactions(answer);
  if (reactions) storeReactions({ kind: 'channel', channelId, serverId: null }, messageId, reactions);
}

export async function clearAllReactions(scope: ReactionScope, messageId: string): Promise<void> {
  if (scope.kind === 'channel') await messageApi.clearAllReactions(scope.channelId, messageId);
  else await conversationApi.clearAllReactions(scope.conversationId, messageId);
  storeReactions(scope, messageId, []);
}

export interface ReactionUser {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  isCurrentUser: boolean;
}

function readReactionUser(raw: unknown): ReactionUser | null {
  if (!isFields(raw)) return null;
  const userId = idText(raw.userId);
  if (!userId) return null;
  return { userId, displayName: textOr(raw.displayName), avatarUrl: textOrNull(raw.avatarUrl), isCurrentUser: boolOr(raw.isCurrentUser) };
}

/** Who reacted with `choice`, in the service's order. */
export async function loadReactionUsers(scope: ReactionScope, messageId: string, choice: EmojiChoice): Promise<ReactionUser[]> {
  const key = reactionRequest(choice);
  const answer: unknown =
    scope.kind === 'channel'
      ? await messageApi.getReactionDetails(scope.channelId, messageId, key)
      : await conversationApi.getReactionDetails(scope.conversationId, messageId, key);
  if (!isFields(answer) || !Array.isArray(answer.reactions)) return [];
  const users: ReactionUser[] = [];
  for (const entry of answer.reactions) {
    if (!isFields(entry)) continue;
    const reaction = readReactions([entry])[0];
    if (reaction && !isReactionOf(reaction, choice)) continue;
    users.push(...readList(entry.users ?? [], readReactionUser, 'messages', 'reaction user'));
  }
  return users;
}
