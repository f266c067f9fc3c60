// The data of a channel's timeline: its messages as the store holds them, loaded when the timeline opens (the
// newest page, the window around a pending jump target, or only what a channel seen before missed), again
// for a jump queued later, and older pages on demand. The timeline draws; this loads.
import { useCallback, useEffect } from 'react';
import { warnFailure } from '../../core/diagnostics';
import { catchUpChannelHistory, loadChannelHistory, loadOlderChannelMessages } from '../../core/messages/channelHistory';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { isLoadedHistory } from '../../core/messages/histories';
import { isHistoryStale } from '../../core/messages/historyLoading';
import type { ChannelMessage } from '../../core/messages/records';
import { useReadStateStore } from '../../core/readState/readStateStore';

const NO_MESSAGES: ChannelMessage[] = [];

export interface ChannelTimeline {
  messages: ChannelMessage[];
  /** Older messages exist beyond the first loaded one. */
  hasMore: boolean;
  loading: boolean;
  /** Pages back from the oldest loaded message (nothing while a load runs). */
  loadOlder: () => void;
  /** The message a pending jump to this channel goes to, until its window is loaded. */
  jumpTarget: string | null;
}

export function useChannelTimeline(channelId: string): ChannelTimeline {
  const messages = useChannelMessageStore((state) => state.messages.get(channelId) ?? NO_MESSAGES);
  const hasMore = useChannelMessageStore((state) => !!state.hasMore.get(channelId));
  const loading = useChannelMessageStore((state) => !!state.loading.get(channelId));
  const pendingJump = useChannelMessageStore((state) => state.pendingJumpTarget);

  useEffect(() => {
    useReadStateStore.getState().clearCount(channelId);
  }, [channelId]);

  const jumpHere = pendingJump && pendingJump.channelId === channelId ? pendingJump.messageId : null;
  useEffect(() => {
    const store = useChannelMessageStore.getState();
    const loaded = isLoadedHistory(store, channelId);
    if (jumpHere && loaded && store.messages.get(channelId)?.some((message) => message.id === jumpHere)) {
      // Already on hand: no need to load its window again.
      store.clearPendingJumpTarget();
      store.setHighlightedMessageId(jumpHere);
      return;
    }
    // A channel seen before shows its rows at once and reads them again; otherwise (or when it missed events
    // across a reconnect while out of view) the newest page (or the jump window) is loaded.
    const cached = !jumpHere && loaded && !isHistoryStale(channelId);
    const load = cached ? catchUpChannelHistory(channelId) : loadChannelHistory(channelId);
    void load.catch((err: unknown) => warnFailure('[chat] history load failed', err));
  }, [channelId, jumpHere]);

  const loadOlder = useCallback(() => {
    void loadOlderChannelMessages(channelId).catch((err: unknown) => warnFailure('[chat] older messages failed', err));
  }, [channelId]);

  return { messages, hasMore, loading, loadOlder, jumpTarget: jumpHere };
}
