// The navigation operations of the workspace: what a click on a server, a channel, the home button, a
// person, a notification or an invite does. The views call these; they change the stores and tell the
// service and the hub.
import { describeError, errorPayload } from '../../core/api/errors';
import { conversationApi } from '../../core/api/modules/conversations';
import { friendsApi } from '../../core/api/modules/friends';
import { inviteApi } from '../../core/api/modules/invites';
import { serverApi } from '../../core/api/modules/servers';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { readConversationSummary, sortConversations } from '../../core/conversations/records';
import { t } from '../../core/i18n';
import { loadChannelHistory } from '../../core/messages/channelHistory';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { isLoadedHistory } from '../../core/messages/histories';
import { markChannelRead } from '../../core/notifications/readMarks';
import { joinServer } from '../../core/realtime/hub';
import { reloadConversationSummary, reloadFriendsOverview } from '../../core/realtime/reloads';
import { readMembers, readServer, type Channel, type Member, type Server } from '../../core/servers/records';
import { loadServerSnapshot, repairActiveChannels } from '../../core/servers/serverLoad';
import { useServerStore } from '../../core/servers/serverStore';
import { useSocialStore } from '../../core/social/socialStore';
import { error as showError, info as showInfo, success as showSuccess } from '../../core/toast/toastStore';
import { isInviteCode, parseInviteCode } from '../../core/workspace/inviteCodes';
import { openAdminDialog } from '../../core/workspace/adminDialogStore';
import { lookUpInvite } from '../../core/social/inviteLookup';
import { useWorkspaceStore, type DirectContact } from '../../core/workspace/workspaceStore';
import { loadConversationVoiceParticipants } from '../../voice/conversationVoice';
import { joinChosenVoiceChannel } from '../../voice/views/voiceChannelActions';
import { clearShownScreenShare } from './workspaceVoice';
import { warnFailure } from '../../core/diagnostics';
import { lastTextChannel, rememberTextChannel } from '../../core/workspace/returnPlaces';

const warn = (what: string) => (error: unknown) => warnFailure(`[app] ${what}`, error);

// ---- servers and channels ------------------------------------------------------------------------

export interface OpenServerOptions {
  /** An invite opens its server on the first text channel, else on the first channel of any kind. */
  anyChannel?: boolean;
}

/** Coming back to a server opens the text channel left there, when the server still has it. */
function returnToLastChannel(serverId: string): void {
  const store = useServerStore.getState();
  const last = lastTextChannel(serverId);
  if (!last || !(store.channels[serverId] ?? []).some((channel) => channel.id === last && channel.type === 'text')) return;
  store.setActiveTextChannel(last);
  if (!store.activeChannelId || store.channels[serverId]?.find((channel) => channel.id === store.activeChannelId)?.type === 'text') {
    store.setActiveChannel(last);
  }
}

/**
 * Makes the server the active one of the server workspace, joins its hub group and loads its structure;
 * then repairs the active channels (the first text channel when the current ones are not the server's).
 * Rejects when the structure could not be loaded. A later open of another server wins over this one.
 */
export async function openServer(serverId: string, options: OpenServerOptions = {}): Promise<void> {
  clearShownScreenShare();
  useWorkspaceStore.getState().setActiveWorkspace('server');
  const before = useServerStore.getState();
  if (before.activeServerId && before.activeTextChannelId) rememberTextChannel(before.activeServerId, before.activeTextChannelId);
  useServerStore.getState().setActiveServer(serverId);
  returnToLastChannel(serverId);
  void joinServer(serverId).catch(warn('joining the server group failed'));
  const channels = await loadServerSnapshot(serverId);
  if (useServerStore.getState().activeServerId !== serverId) return;
  repairActiveChannels(channels, true);
  const store = useServerStore.getState();
  if (options.anyChannel && store.activeChannelId === null && channels.length > 0) store.setActiveChannel(channels[0].id);
  prefetchShownChannel();
}

/**
 * Starts loading the newest messages of the text channel about to be shown, so that they are on their way
 * while the channel view mounts (its own request shares this one). A channel whose history is loaded is left
 * to the view, which fetches only what it missed.
 */
function prefetchShownChannel(): void {
  const { activeServerId, activeChannelId, activeTextChannelId, channels } = useServerStore.getState();
  const active = channels[activeServerId ?? '']?.find((channel) => channel.id === activeChannelId);
  const channelId = active?.type === 'text' ? active.id : activeTextChannelId;
  if (!channelId || isLoadedHistory(useChannelMessageStore.getState(), channelId)) return;
  void loadChannelHistory(channelId).catch(warn('loading the first messages failed'));
}

/** `openServer` for a click: a failure is shown as a toast. */
export function openServerFromView(serverId: string): Promise<void> {
  return openServer(serverId).catch((error: unknown) => {
    warnFailure('[app] opening a server failed', error);
    showError(describeError(error));
  });
}

/**
 * Selects a channel of the active server. A voice channel becomes the active channel and the voice engine
 * joins it; a text channel is marked read (unread count, its notifications, the service) and becomes the
 * active text channel and the active channel.
 */
export function selectChannel(channel: Pick<Channel, 'id' | 'type'>): void {
  const store = useServerStore.getState();
  // Another channel on screen: a stream shown in the centre gives way.
  clearShownScreenShare();
  if (channel.type === 'voice') {
    joinChosenVoiceChannel(channel.id);
    return;
  }
  markChannelRead(channel.id);
  store.setActiveTextChannel(channel.id);
  store.setActiveChannel(channel.id);
}

// ---- home and conversations ----------------------------------------------------------------------

/** The friends workspace; the newest conversation is selected when nothing is. */
export function openHome(): void {
  clearShownScreenShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  if (workspace.selectedConversationId || workspace.selectedDirectContact) return;
  const first = sortConversations(Object.values(useConversationStore.getState().summaries))[0];
  if (first) workspace.setSelectedConversationId(first.id);
}

/** A person to talk to: a member, a friend or a search result. */
export type PersonRecord = Omit<DirectContact, 'directConversationId'> & { directConversationId?: string | null };

/**
 * Opens the direct conversation with a person: the known one (from the friend entry, else the record), or
 * the person as a draft contact whose conversation is created with the first message.
 */
export function openDirectMessage(person: PersonRecord): void {
  clearShownScreenShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  const friend = useSocialStore.getState().friends.find((entry) => entry.userId === person.userId);
  const conversationId = friend?.directConversationId ?? person.directConversationId ?? null;
  if (conversationId) workspace.setSelectedConversationId(conversationId);
  else workspace.setSelectedDirectContact({ ...person, directConversationId: null });
}

/**
 * The selection the conversation list implies: a draft contact that got its conversation becomes that
 * conversation; without a draft contact, no conversations clear the selection and a selected conversation
 * that is not listed gives way to the newest one.
 */
export function settleConversationSelection(): void {
  const workspace = useWorkspaceStore.getState();
  const draft = workspace.selectedDirectContact;
  if (draft) {
    if (draft.directConversationId) workspace.setSelectedConversationId(draft.directConversationId);
    return;
  }
  const summaries = useConversationStore.getState().summaries;
  const selected = workspace.selectedConversationId;
  const ids = Object.keys(summaries);
  if (ids.length === 0) {
    if (selected !== null) workspace.setSelectedConversationId(null);
    return;
  }
  if (selected !== null && !(selected in summaries)) {
    workspace.setSelectedConversationId(sortConversations(Object.values(summaries))[0].id);
  }
}

/** Keeps the selection settled whenever the list or the selection changes; returns the unsubscribe. */
export function watchConversationSelection(): () => void {
  const stopList = useConversationStore.subscribe((state, previous) => {
    if (state.summaries !== previous.summaries) settleConversationSelection();
  });
  const stopSelection = useWorkspaceStore.subscribe((state, previous) => {
    if (state.selectedConversationId !== previous.selectedConversationId || state.selectedDirectContact !== previous.selectedDirectContact)
      settleConversationSelection();
  });
  settleConversationSelection();
  return () => {
    stopList();
    stopSelection();
  };
}

/** The members of a server as the store has them, fetched (and stored) when it has none yet. */
async function membersOf(serverId: string): Promise<Member[]> {
  const known = useServerStore.getState().members[serverId];
  if (known) return known;
  const members = readMembers(await serverApi.getMembers<unknown>(serverId));
  useServerStore.getState().setMembers(serverId, members);
  return members;
}

const shownName = (person: Pick<PersonRecord, 'displayName' | 'username'>) => person.displayName || person.username;

/**
 * Sends a person a 24-hour invite to a server as a direct message and opens that conversation. A person
 * already in the server gets nothing (an info toast says so). A failure is shown and passed on.
 */
export async function inviteUserToServer(serverId: string, person: PersonRecord): Promise<void> {
  const server = useServerStore.getState().servers.find((entry) => entry.id === serverId);
  const names = { member: shownName(person), server: server?.name ?? '' };
  try {
    const members = await membersOf(serverId);
    if (members.some((member) => member.userId === person.userId)) {
      showInfo(t('app.page.inviteMemberAlreadyThere', names));
      return;
    }
    const sent = await serverApi.sendDirectInvite(serverId, person.userId);
    await reloadFriendsOverview();
    const friend = useSocialStore.getState().friends.find((entry) => entry.userId === person.userId);
    const conversationId = friend?.directConversationId ?? sent.conversationId;
    await reloadConversationSummary(conversationId);
    const stored = conversationId in useConversationStore.getState().summaries;
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    if (stored) workspace.setSelectedConversationId(conversationId);
    else workspace.setSelectedDirectContact({ ...person, directConversationId: conversationId });
    showSuccess(t('app.page.serverInviteSent', names));
  } catch (error) {
    showError(describeError(error, 'social.serverInviteSendFailed'));
    throw error;
  }
}

type BlockTarget = Pick<PersonRecord, 'userId' | 'displayName' | 'username'>;

/** Sends a block change, refreshes the friends overview and says how it went; resolves whether it worked. */
async function changeBlock(
  person: BlockTarget,
  send: (userId: string) => Promise<unknown>,
  texts: { done: 'app.page.blocked' | 'app.page.unblocked'; failed: 'social.userBlockFailed' | 'social.userUnblockFailed' },
): Promise<boolean> {
  try {
    await send(person.userId);
  } catch (error) {
    showError(describeError(error, texts.failed));
    return false;
  }
  await reloadFriendsOverview();
  showSuccess(t(texts.done, { name: shownName(person) }));
  return true;
}

/** Blocks a person; resolves whether it worked (a failure is shown). */
export const blockUser = (person: BlockTarget): Promise<boolean> =>
  changeBlock(person, (userId) => friendsApi.blockUser(userId), { done: 'app.page.blocked', failed: 'social.userBlockFailed' });

/** Lifts the block of a person; resolves whether it worked (a failure is shown). */
export const unblockUser = (person: BlockTarget): Promise<boolean> =>
  changeBlock(person, (userId) => friendsApi.unblockUser(userId), { done: 'app.page.unblocked', failed: 'social.userUnblockFailed' });

/**
 * Opens a group conversation with accepted friends (the name only when one is given) and selects it. A
 * failure is shown and passed on, so the dialog that asked stays open.
 */
export async function createGroupConversation(memberUserIds: string[], name?: string | null): Promise<void> {
  try {
    const summary = readConversationSummary(
      await conversationApi.createGroupConversation<unknown>(memberUserIds, name?.trim() || undefined),
    );
    if (!summary) throw new Error('the service answered no conversation');
    useConversationStore.getState().upsertConversationSummary(summary);
    void loadConversationVoiceParticipants([summary.id]).catch(warn('loading the call of a new group failed'));
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedConversationId(summary.id);
    showSuccess(t('app.page.groupCreated'));
  } catch (error) {
    showError(describeError(error, 'social.groupCreateFailed'));
    throw error;
  }
}

// ---- invites -------------------------------------------------------------------------------------

/** Codes being joined right now: a second request for one of them is ignored. */
// eslint-disable-next-line no-restricted-syntax -- requests in flight, empty again when they end; nothing of a session
const joiningCodes = new Set<string>();

/** Puts a server the service answered into the list: replaced when known, else appended. */
export function rememberServer(server: Server): void {
  const store = useServerStore.getState();
  if (store.servers.some((entry) => entry.id === server.id)) store.updateServer(server);
  else store.addServer(server);
}

/** Opens a server after an invite; a failure to load it is shown, the join itself stands. */
function openJoinedServer(serverId: string): Promise<void> {
  return openServer(serverId, { anyChannel: true }).catch((error: unknown) => {
    warnFailure('[app] opening the invited server failed', error);
    showError(describeError(error));
  });
}

/** The invite of a server the user is in already: that server opens. */
async function openAlreadyJoined(code: string, metadataServerId: unknown): Promise<void> {
  const preview = await inviteApi.get(code).catch(() => null);
  const serverId = preview?.serverId ?? (typeof metadataServerId === 'string' ? metadataServerId : null);
  if (!serverId) throw new Error('the invite names no server');
  if (!useServerStore.getState().servers.some((server) => server.id === serverId)) {
    const server = readServer(await serverApi.getServer<unknown>(serverId));
    if (!server) throw new Error('the service answered no server');
    rememberServer(server);
  }
  await openJoinedServer(serverId);
  showInfo(t('app.invite.alreadyOpened'));
}

/**
 * Joins the server of an invite (a code or a link that carries one) and opens it. An invite of a server
 * the user is in already opens that server. Failures are shown; the code can be tried again. A text that is
 * not of the form of an invite code is refused before any request.
 */
export async function joinInvite(input: string): Promise<void> {
  const code = parseInviteCode(input);
  if (!code || joiningCodes.has(code)) return;
  if (!isInviteCode(code)) {
    showError(t('app.invite.openFailed'));
    return;
  }
  joiningCodes.add(code);
  try {
    const server = readServer(await inviteApi.join<unknown>(code));
    if (!server) throw new Error('the service answered no server');
    rememberServer(server);
    await openJoinedServer(server.id);
    showSuccess(t('app.invite.accepted'));
  } catch (error) {
    const payload = errorPayload(error);
    if (payload?.code === 'invites.already_member') {
      await openAlreadyJoined(code, payload.metadata?.serverId).catch((failure: unknown) => {
        warnFailure('[app] opening the server of an invite failed', failure);
        showError(describeError(failure, 'app.invite.openFailed'));
      });
    } else {
      warnFailure('[app] joining an invite failed', error);
      showError(describeError(error, 'app.invite.openFailed'));
    }
  } finally {
    joiningCodes.delete(code);
  }
}

/** Codes whose proposal is being looked up: a second link with the same code meanwhile is ignored. */
// eslint-disable-next-line no-restricted-syntax -- lookups in flight, empty again when they end; nothing of a session
const proposingCodes = new Set<string>();

/**
 * An invite that arrives by a link or an address (the start address, a "vesmaro:" link, a shared invite link
 * of the web app) joins nothing by itself: anybody can put such a link in a page or a message. Its server is
 * looked up and shown with an explicit Join (the invite proposal dialog); an invite of a server the user is
 * in already just opens that server. A text that is not of the form of an invite code is refused before any
 * request; a failed lookup is shown, and the link may be opened again.
 */
export async function proposeInvite(input: string): Promise<void> {
  const code = parseInviteCode(input);
  if (!code || proposingCodes.has(code)) return;
  if (!isInviteCode(code)) {
    showError(t('app.invite.openFailed'));
    return;
  }
  proposingCodes.add(code);
  try {
    const invite = await lookUpInvite(code);
    if (useServerStore.getState().servers.some((server) => server.id === invite.serverId)) {
      await openJoinedServer(invite.serverId);
      showInfo(t('app.invite.alreadyOpened'));
      return;
    }
    openAdminDialog({ kind: 'inviteProposal', code, invite });
  } catch (error) {
    warnFailure('[app] looking up an invite failed', error);
    showError(describeError(error, 'app.invite.openFailed'));
  } finally {
    proposingCodes.delete(code);
  }
}
