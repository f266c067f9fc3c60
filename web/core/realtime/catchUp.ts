import { conversationApi } from '../api/modules/conversations';
import { notificationApi } from '../api/modules/notifications';
import { catchUpConversationHistory, conversationHistories } from '../conversations/conversationHistory';
import { readConversationSummaries } from '../conversations/records';
import { useConversationStore } from '../conversations/conversationStore';
import { catchUpChannelHistory, channelHistories } from '../messages/channelHistory';
import { markHistoryStale, markOtherHistoriesStale } from '../messages/historyLoading';
import { useNotificationStore } from '../notifications/notificationStore';
import { useReadStateStore } from '../readState/readStateStore';
import { reloadServer } from '../servers/serverLoad';
import { useConnectionStore } from './connectionStore';
import { hubGroups } from './hubGroups';
import { reloadFriendsOverview } from './reloads';
import { warnFailure } from '../diagnostics';

// Nothing missed across a reconnect: the service does not replay what it pushed while the connection was
// away, so once the connection is back (and its groups joined again) the client fetches what changed: the
// open channel's and the open conversation's loaded messages (read again whole; the histories out of view are
// marked stale and read afresh when opened), the servers it follows (structure, members, presence, unread
// counts), the notification center, friends and the conversation list. A history whose catch-up fails stays
// listed as behind in the connection store (the banner says so) and is tried again with growing pauses until
// it succeeds, a newer reconnect takes over, it leaves the screen (then it is stale) or the hub is stopped.

/** Pauses before the attempts after a failed history catch-up; the last one repeats. */
export const CATCH_UP_RETRY_MS = [1000, 2000, 4000, 8000, 15000, 30000];

const settle = (what: string, work: Promise<unknown>) =>
  work.catch((error: unknown) => warnFailure(`[realtime] catch-up of ${what} failed`, error));

// The newest catch-up: an older one's retries stop once a newer one began. Not shown: a module-level count.
let round = 0;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Catches one open history up, again and again after failures, while this round is the newest. */
async function keepCatchingUp(
  what: string,
  key: string,
  mine: number,
  run: () => Promise<unknown>,
  stillOpen: () => boolean,
): Promise<void> {
  const connection = useConnectionStore.getState;
  for (let attempt = 0; ; attempt++) {
    try {
      await run();
      if (mine === round) connection().setBehind(key, false);
      return;
    } catch (error) {
      warnFailure(`[realtime] catch-up of ${what} failed`, error);
      if (mine !== round) return;
      connection().setBehind(key, true);
    }
    await sleep(CATCH_UP_RETRY_MS[Math.min(attempt, CATCH_UP_RETRY_MS.length - 1)]);
    if (mine !== round) return;
    if (connection().status === 'disconnected') return; // stopped or given up: the next connection catches up
    if (!stillOpen()) {
      // Left meanwhile: read afresh when it is opened again.
      markHistoryStale(key);
      connection().setBehind(key, false);
      return;
    }
  }
}

/**
 * Runs every catch-up at once; resolves when all have settled: the histories once caught up (or taken over
 * by a newer catch-up), the rest once answered (their failures are logged and otherwise ignored).
 */
export async function catchUpAfterReconnect(): Promise<void> {
  const mine = ++round;
  useConnectionStore.getState().clearBehind();
  const groups = hubGroups();
  const channelId = groups.desiredChannelId ?? useReadStateStore.getState().viewportChannelId;
  const conversationId = groups.desiredConversationId;
  markOtherHistoriesStale(channelHistories, channelId);
  markOtherHistoriesStale(conversationHistories, conversationId);
  const work: Promise<unknown>[] = [];
  if (channelId) {
    const open = () => (hubGroups().desiredChannelId ?? useReadStateStore.getState().viewportChannelId) === channelId;
    work.push(keepCatchingUp('the open channel', channelId, mine, () => catchUpChannelHistory(channelId), open));
  }
  if (conversationId) {
    const open = () => hubGroups().desiredConversationId === conversationId;
    work.push(keepCatchingUp('the open conversation', conversationId, mine, () => catchUpConversationHistory(conversationId), open));
  }
  for (const serverId of groups.desiredServerIds) work.push(reloadServer(serverId));
  work.push(
    settle(
      'the notification center',
      notificationApi.getCenter().then((center) => useNotificationStore.getState().applyCenterSnapshot(center)),
    ),
    reloadFriendsOverview(),
    settle(
      'the conversation list',
      conversationApi.getAll<unknown>().then((answer) => {
        const store = useConversationStore.getState();
        for (const summary of readConversationSummaries(answer)) store.upsertConversationSummary(summary);
      }),
    ),
  );
  await Promise.all(work);
}
