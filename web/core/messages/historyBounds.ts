// How much of the channels out of view stays in memory. A channel the person leaves keeps its newest two pages,
// enough to show it again at once and catch up from there; one not shown for a while is let go whole and
// loaded afresh when it is opened again. Without this, every channel visited in a long session would keep
// everything that arrived or was paged back while it was open.
import { useChannelMessageStore } from './channelMessageStore';

/** Messages kept of a channel out of view (two pages of 50). */
export const KEPT_OUT_OF_VIEW = 100;
/** A channel not shown for this long is let go whole. */
export const RELEASE_AFTER_MS = 10 * 60_000;

// When each channel out of view was left. Not shown: a module-level record, emptied by `forgetChannelVisits`.
const leftAt = new Map<string, number>();

/** A channel's view opens: its history is in use again. */
export function channelShown(channelId: string): void {
  leftAt.delete(channelId);
}

/**
 * A channel's view closes: its history is cut to the newest messages, channels left long ago are let go, and
 * those left since are cut again (messages that arrived for them meanwhile).
 */
export function channelLeft(channelId: string, now = Date.now()): void {
  leftAt.set(channelId, now);
  const store = useChannelMessageStore.getState();
  for (const [id, at] of leftAt) {
    if (now - at >= RELEASE_AFTER_MS) {
      store.releaseHistory(id);
      // A history busy loading is let go at a later leave.
      if (!useChannelMessageStore.getState().messages.has(id)) leftAt.delete(id);
    } else {
      store.keepNewest(id, KEPT_OUT_OF_VIEW);
    }
  }
}

/** Sign-out: the visits of the account that leaves are forgotten. */
export function forgetChannelVisits(): void {
  leftAt.clear();
}
