// The boot of a signed-in session: the first data of the workspace, the realtime hub and the first server.
import type { NotificationCenter } from '../../core/api/modules/notifications';
import { serverApi } from '../../core/api/modules/servers';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { readConversationSummaries, type ConversationSummary } from '../../core/conversations/records';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { startHub } from '../../core/realtime/hub';
import { hasServerPermission } from '../../core/servers/permissions';
import { readMembers, type Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { currentUserId } from '../../core/session';
import { emptySocialOverview, readSocialOverview } from '../../core/social/records';
import { useSocialStore } from '../../core/social/socialStore';
import { takeBootRequests } from '../../core/workspace/bootRequests';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { loadConversationVoiceParticipants } from '../../voice/conversationVoice';
import { openServer, selectChannel } from './navigation';
import { clearShownScreenShare } from './workspaceVoice';
import { voiceEngine } from '../../core/calls/voiceEngine';
import { warnFailure } from '../../core/diagnostics';

export interface BootOutcome {
  /** False when the server list could not be loaded: the workspace opens empty and the hub stays down. */
  serversLoaded: boolean;
}

const EMPTY_CENTER: NotificationCenter = { notifications: [], channelTagCounts: {}, unreadCount: 0 };

const warn = (what: string) => (error: unknown) => warnFailure(`[app] ${what}`, error);

function loadSocialOverview(overview: Promise<unknown>): Promise<void> {
  return overview.then(
    (answer) => useSocialStore.getState().applyOverview(readSocialOverview(answer)),
    (error: unknown) => {
      warn('friends overview failed')(error);
      useSocialStore.getState().applyOverview(emptySocialOverview());
    },
  );
}

function loadConversations(list: Promise<unknown>): Promise<ConversationSummary[]> {
  return list.then(
    (answer) => {
      const summaries = readConversationSummaries(answer);
      useConversationStore.getState().setConversationSummaries(summaries);
      return summaries;
    },
    (error: unknown) => {
      warn('conversation list failed')(error);
      useConversationStore.getState().setConversationSummaries([]);
      return [];
    },
  );
}

/**
 * Resumes a voice session recorded before a reload. A conversation call whose conversation is listed is
 * selected in the friends workspace and rejoined; a channel session opens its server and selects the voice
 * channel when it still exists. Resolves whether it took the user somewhere (then the first server is not
 * opened): a resumed call, or the opened server of a channel session even when its voice channel is gone.
 */
async function resumeVoiceSession(servers: readonly Server[], conversations: readonly ConversationSummary[]): Promise<boolean> {
  const voice = voiceEngine();
  const saved = voice.readVoiceResume();
  if (!saved) return false;
  const { roomId, serverId } = saved;
  if (saved.scope === 'conversation') {
    if (!conversations.some((summary) => summary.id === roomId)) return false;
    clearShownScreenShare();
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedConversationId(roomId);
    void voice.joinConversationVoice(roomId).catch(warn('rejoining a conversation call failed'));
    return true;
  }
  if (!serverId || !servers.some((server) => server.id === serverId)) return false;
  await openServer(serverId).catch(warn('opening the server of the saved voice session failed'));
  const channel = useServerStore.getState().channels[serverId]?.find((entry) => entry.id === roomId);
  if (channel?.type === 'voice') selectChannel(channel);
  return true;
}

/**
 * What the boot leaves for after the first channel is on screen: who is in the call of each conversation,
 * and the member lists of the servers where the user may invite (they decide which servers a person can
 * still be invited to), fetched once each. Failures are ignored.
 */
export async function fetchAfterBoot(): Promise<void> {
  const conversationIds = Object.keys(useConversationStore.getState().summaries);
  await Promise.all([
    loadConversationVoiceParticipants(conversationIds).catch(warn('conversation calls failed')),
    fetchInvitableMemberLists(),
  ]);
}

/** The member lists of the servers where the user may invite that the store lacks, one at a time. */
async function fetchInvitableMemberLists(): Promise<void> {
  const userId = currentUserId();
  for (const server of useServerStore.getState().servers) {
    if (!hasServerPermission(server, 'CreateInvites', userId)) continue;
    if (useServerStore.getState().members[server.id]) continue;
    try {
      const members = readMembers(await serverApi.getMembers<unknown>(server.id));
      // A server load may have stored a list meanwhile, and the server may have gone.
      const store = useServerStore.getState();
      if (!store.members[server.id] && store.servers.some((entry) => entry.id === server.id)) store.setMembers(server.id, members);
    } catch {
      // the next invite fetches the list itself
    }
  }
}

/**
 * Boots the workspace: the server list, the notification center, the friends overview and the conversation
 * list in parallel (the last three fall back to empty ones); then the notification snapshot, the servers,
 * the hub, the voice session saved before a reload, else the first server. A failed server list ends the
 * boot at once, without the hub; the other answers still land when they come. The requests are those
 * start-up sent ahead when they are fresh (see `bootRequests`), which also asked for the first server's
 * structure and its first channel's messages as soon as they could be.
 */
export async function bootWorkspace(): Promise<BootOutcome> {
  const requests = takeBootRequests();
  const serverList = requests.servers;
  const center = requests.center.catch((error: unknown) => {
    warnFailure('[notifications] bootstrap failed', error);
    return EMPTY_CENTER;
  });
  const social = loadSocialOverview(requests.overview);
  const conversations = loadConversations(requests.conversations);

  let servers: Server[];
  try {
    servers = await serverList;
  } catch (error) {
    warn('server list failed')(error);
    void center.then((snapshot) => useNotificationStore.getState().applyCenterSnapshot(snapshot));
    return { serversLoaded: false };
  }
  const [snapshot, , summaries] = await Promise.all([center, social, conversations]);
  useNotificationStore.getState().applyCenterSnapshot(snapshot);
  useServerStore.getState().setServers(servers);
  void startHub().catch(warn('hub start failed'));
  const resumed = await resumeVoiceSession(servers, summaries);
  if (!resumed && servers.length > 0) {
    await openServer(servers[0].id).catch(warn('opening the first server failed'));
  }
  return { serversLoaded: true };
}
