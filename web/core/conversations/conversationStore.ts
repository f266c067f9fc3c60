// The conversation store: the summaries of the user's direct and group conversations, the open one, and per
// conversation the loaded messages and paging position. A summary's last message is the same record as in
// the loaded history: new, edited, reacted and deleted messages change both.
import { create } from 'zustand';
import {
  emptyHistories,
  isPlaced,
  withAppended,
  withLoading,
  withNewest,
  withoutHistory,
  withOlder,
  withPage,
  withProfile,
  withProfileEverywhere,
  withReactions,
  withRemoved,
  withReplaced,
  type AuthorProfile,
  type HistoryChange,
  type Histories,
} from '../messages/histories';
import { noteDeletedMessage } from '../messages/loadWatch';
import type { ConversationMessage, Reaction } from '../messages/records';
import type { ConversationSummary } from './records';

export interface ConversationState extends Histories<ConversationMessage> {
  activeConversationId: string | null;
  summaries: Record<string, ConversationSummary>;
}

export interface ConversationActions {
  setActiveConversation: (conversationId: string | null) => void;
  setConversationSummaries: (summaries: ConversationSummary[]) => void;
  upsertConversationSummary: (summary: ConversationSummary) => void;
  setMessages: (conversationId: string, messages: ConversationMessage[], hasMore: boolean, oldestId: string | null) => void;
  prependMessages: (conversationId: string, messages: ConversationMessage[], hasMore: boolean, oldestId: string | null) => void;
  appendMessage: (message: ConversationMessage) => void;
  updateMessage: (message: ConversationMessage) => void;
  deleteMessage: (conversationId: string, messageId: string) => void;
  setLoading: (conversationId: string, loading: boolean) => void;
  /** Keeps the newest `count` messages of a conversation's history (see `withNewest`). */
  keepNewest: (conversationId: string, count: number) => void;
  /** Lets a conversation's history go (see `withoutHistory`). */
  releaseHistory: (conversationId: string) => void;
  setConversationMessageReactions: (conversationId: string, messageId: string, reactions: Reaction[]) => void;
  updateUserProfile: (userId: string, profile: AuthorProfile) => void;
  reset: () => void;
}

export type ConversationStore = ConversationState & ConversationActions;

const initialState = (): ConversationState => ({
  ...emptyHistories<ConversationMessage>(),
  activeConversationId: null,
  summaries: {},
});

const timeOf = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isNaN(ms) ? -Infinity : ms;
};

/** The summaries with one summary replaced; unchanged when the conversation has no summary. */
function withSummary(
  state: ConversationState,
  conversationId: string,
  change: (summary: ConversationSummary) => ConversationSummary | null,
): Pick<ConversationState, 'summaries'> | null {
  const summary = state.summaries[conversationId];
  const next = summary ? change(summary) : null;
  return next && next !== summary ? { summaries: { ...state.summaries, [conversationId]: next } } : null;
}

/** Joins the history change and the summary change; the state itself when neither changed anything. */
function merged(
  state: ConversationState,
  history: HistoryChange<ConversationMessage> | null,
  summaries: Pick<ConversationState, 'summaries'> | null,
) {
  return history || summaries ? { ...history, ...summaries } : state;
}

export const useConversationStore = create<ConversationStore>()((set) => {
  const replaceMessage = (conversationId: string, messageId: string, replace: (message: ConversationMessage) => ConversationMessage) =>
    set((state) =>
      merged(
        state,
        withReplaced(state, conversationId, messageId, replace),
        withSummary(state, conversationId, (summary) =>
          summary.lastMessage?.id === messageId ? { ...summary, lastMessage: replace(summary.lastMessage) } : null,
        ),
      ),
    );

  return {
    ...initialState(),

    setActiveConversation: (conversationId) =>
      set((state) => (state.activeConversationId === conversationId ? state : { activeConversationId: conversationId })),
    setConversationSummaries: (summaries) => set({ summaries: Object.fromEntries(summaries.map((summary) => [summary.id, summary])) }),
    upsertConversationSummary: (summary) => set((state) => ({ summaries: { ...state.summaries, [summary.id]: summary } })),

    setMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => withPage(state, conversationId, messages, hasMore, oldestId)),
    prependMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => withOlder(state, conversationId, messages, hasMore, oldestId)),
    appendMessage: (message) =>
      isPlaced(message, 'conversationId') &&
      set((state) => {
        const history = withAppended(state, message.conversationId, message);
        if (!history) return state;
        // The list shows the newest message first: a newer message becomes the summary's last one.
        const summaries = withSummary(state, message.conversationId, (summary) =>
          timeOf(message.createdAt) >= timeOf(summary.lastMessage?.createdAt ?? summary.lastMessageAt)
            ? { ...summary, lastMessage: message, lastMessageAt: message.createdAt }
            : null,
        );
        return merged(state, history, summaries);
      }),
    updateMessage: (message) => isPlaced(message, 'conversationId') && replaceMessage(message.conversationId, message.id, () => message),
    deleteMessage: (conversationId, messageId) => {
      noteDeletedMessage(conversationId, messageId);
      set((state) => {
        const history = withRemoved(state, conversationId, messageId);
        const summaries = withSummary(state, conversationId, (summary) => {
          if (summary.lastMessage?.id !== messageId) return null;
          // The loaded history names the new last message; without one the deleted text is not shown either.
          const remaining = (history?.messages ?? state.messages).get(conversationId);
          const last = remaining && remaining.length ? remaining[remaining.length - 1] : null;
          return { ...summary, lastMessage: last, lastMessageAt: last ? last.createdAt : summary.lastMessageAt };
        });
        return merged(state, history, summaries);
      });
    },
    setLoading: (conversationId, loading) => set((state) => withLoading(state, conversationId, loading) ?? state),
    keepNewest: (conversationId, count) => set((state) => withNewest(state, conversationId, count) ?? state),
    releaseHistory: (conversationId) => set((state) => withoutHistory(state, conversationId) ?? state),
    setConversationMessageReactions: (conversationId, messageId, reactions) =>
      replaceMessage(conversationId, messageId, withReactions(reactions)),
    updateUserProfile: (userId, profile) =>
      set((state) => {
        const messages = withProfileEverywhere(state.messages, userId, profile);
        let summaries: Record<string, ConversationSummary> | null = null;
        for (const [id, summary] of Object.entries(state.summaries)) {
          const next = summaryWithProfile(summary, userId, profile);
          if (next !== summary) (summaries ??= { ...state.summaries })[id] = next;
        }
        if (!messages && !summaries) return state;
        return { ...(messages ? { messages } : {}), ...(summaries ? { summaries } : {}) };
      }),
    reset: () => set(initialState()),
  };
});

/** Members take the new name, avatar and user name (each only when not null); the last message merges them. */
function summaryWithProfile(summary: ConversationSummary, userId: string, profile: AuthorProfile): ConversationSummary {
  let members = summary.members;
  const index = members.findIndex((member) => member.userId === userId);
  if (index >= 0) {
    const member = members[index];
    members = members.slice();
    members[index] = {
      ...member,
      displayName: profile.authorDisplayName ?? member.displayName,
      avatarUrl: profile.authorAvatarUrl ?? member.avatarUrl,
      username: profile.authorUsername ?? member.username,
    };
  }
  const lastMessage = summary.lastMessage ? withProfile(summary.lastMessage, userId, profile) : null;
  if (members === summary.members && lastMessage === summary.lastMessage) return summary;
  return { ...summary, members, lastMessage };
}
