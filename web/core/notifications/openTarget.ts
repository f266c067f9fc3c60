// Opening what a notification points at (an activated desktop notification): its conversation in the
// friends workspace, or its server and channel in the server workspace, with a jump to its message.
import { conversationApi } from '../api/modules/conversations';
import { serverApi } from '../api/modules/servers';
import { readConversationSummary } from '../conversations/records';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { joinServer } from '../realtime/hub';
import { readServers } from '../servers/records';
import { loadServerSnapshot } from '../servers/serverLoad';
import { firstTextChannelId, useServerStore } from '../servers/serverStore';
import { useWorkspaceStore } from '../workspace/workspaceStore';
import { markChannelRead } from './readMarks';
import { warnFailure } from '../diagnostics';

/** Where an activated notification leads; every field but the notification id may be null. */
export interface NotificationTarget {
  notificationId: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
}

async function openConversation(conversationId: string): Promise<void> {
  useWorkspaceStore.getState().setActiveWorkspace('friends');
  let summary;
  try {
    summary = readConversationSummary(await conversationApi.getConversation<unknown>(conversationId));
  } catch (error) {
    warnFailure('[notifications] the conversation of a notification could not be opened', error);
    return;
  }
  if (!summary) return;
  useConversationStore.getState().upsertConversationSummary(summary);
  useWorkspaceStore.getState().setSelectedConversationId(summary.id);
}

function forgetJump(): void {
  const messages = useChannelMessageStore.getState();
  messages.clearPendingJumpTarget();
  messages.setJumpLoading(false);
}

async function openServerChannel(serverId: string, channelId: string | null, messageId: string | null): Promise<void> {
  useWorkspaceStore.getState().setActiveWorkspace('server');
  if (channelId && messageId) {
    useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId, source: 'notification' });
  }
  try {
    const known = () => useServerStore.getState().servers.some((server) => server.id === serverId);
    if (!known()) useServerStore.getState().setServers(readServers(await serverApi.getAll<unknown>()));
    if (!known()) {
      forgetJump();
      return;
    }
    useServerStore.getState().setActiveServer(serverId);
    void joinServer(serverId).catch((error: unknown) => warnFailure('[notifications] joining the server group failed', error));
    const channels = await loadServerSnapshot(serverId);
    const channel = channels.find((c) => c.id === channelId) ?? channels.find((c) => c.id === firstTextChannelId(channels));
    if (!channel) {
      forgetJump();
      return;
    }
    // The message's channel is gone: there is nothing to jump to in the channel opened instead.
    if (channel.id !== channelId) forgetJump();
    const store = useServerStore.getState();
    if (channel.type === 'text') {
      markChannelRead(channel.id);
      store.setActiveTextChannel(channel.id);
    }
    store.setActiveChannel(channel.id);
  } catch (error) {
    warnFailure('[notifications] the server of a notification could not be opened', error);
    forgetJump();
  }
}

/** Opens the target of an activated notification; a target with neither a conversation nor a server opens nothing. */
export async function openNotificationTarget(target: NotificationTarget): Promise<void> {
  if (target.conversationId) await openConversation(target.conversationId);
  else if (target.serverId) await openServerChannel(target.serverId, target.channelId, target.messageId);
}
