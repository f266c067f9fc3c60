import { conversationApi } from '../api/modules/conversations';
import { notificationApi } from '../api/modules/notifications';
import { catchUpConversationHistory } from '../conversations/conversationHistory';
import { readConversationSummaries } from '../conversations/records';
import { useConversationStore } from '../conversations/conversationStore';
import { catchUpChannelHistory } from '../messages/channelHistory';
import { useNotificationStore } from '../notifications/notificationStore';
import { useReadStateStore } from '../readState/readStateStore';
import { reloadServer } from '../servers/serverLoad';
import { hubGroups } from './hubGroups';
import { reloadFriendsOverview } from './reloads';
import { warnFailure } from '../diagnostics';

// Nothing missed across a reconnect: the service does not replay what it pushed while the connection was
// away, so once the connection is back (and its groups joined again) the client fetches what changed: the
// open channel's and the open conversation's new messages, the servers it follows (structure, members,
// presence, unread counts), the notification center, friends and the conversation list.

const settle = (what: string, work: Promise<unknown>) =>
  work.catch((error: unknown) => warnFailure(`[realtime] catch-up of ${what} failed`, error));

/** Runs every catch-up at once; resolves when all have settled (failures are logged and otherwise ignored). */
export async function catchUpAfterReconnect(): Promise<void> {
  const groups = hubGroups();
  const channelId = groups.desiredChannelId ?? useReadStateStore.getState().viewportChannelId;
  const conversationId = groups.desiredConversationId;
  const work: Promise<unknown>[] = [];
  if (channelId) work.push(settle('the open channel', catchUpChannelHistory(channelId)));
  if (conversationId) work.push(settle('the open conversation', catchUpConversationHistory(conversationId)));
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
