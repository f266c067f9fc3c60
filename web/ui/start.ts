// The start-up of the front end and the one place that wires its parts together: the host adapters,
// the steps sign-out runs, the realtime hub, the stored session. main.tsx calls startApp() once and then
// renders the root view; no module registers itself anywhere by being imported.
import { forgetDrafts } from '../core/messages/drafts';
import { currentLocale, prepareFormatters, t } from '../core/i18n';
import { whenIdle } from '../core/idle';
import { MESSAGE_TIME_FORMATS } from './timeline/messageTime';
import { useConversationStore } from '../core/conversations/conversationStore';
import { useChannelMessageStore } from '../core/messages/channelMessageStore';
import { forgetHistoryVisits } from '../core/messages/historyBounds';
import { openNotificationTarget } from '../core/notifications/openTarget';
import { setHubStatusSource, usePresenceStore } from '../core/presence/presence';
import {
  catchUpAfterReconnect,
  markConnectionLost,
  registerHubEvents,
  restartHub,
  setHubEventRegistration,
  setRealtimeLinks,
  setResumeStep,
  stopHub,
  useConnectionStore,
} from '../core/realtime';
import { useReadStateStore } from '../core/readState/readStateStore';
import { useServerStore } from '../core/servers/serverStore';
import { useSocialStore } from '../core/social/socialStore';
import {
  followOtherTabs,
  registerRealtimeControl,
  setSignOutSteps,
  useAccountSwitchStore,
  useAuthStore,
  type SignOutSteps,
} from '../core/session';
import { toast } from '../core/toast/toastStore';
import { useSettingsDialogStore } from '../core/workspace/settingsDialogStore';
import { useWorkspaceStore } from '../core/workspace/workspaceStore';
import { forgetBootRequests, startBootRequests } from '../core/workspace/bootRequests';
import { forgetEarlySnapshots } from '../core/servers/serverLoad';
import { resetReturnPlaces } from '../core/workspace/returnPlaces';
import { installKeyringRefreshTokens, KEYRING_UNAVAILABLE_MESSAGE_KEY } from '../desktop/keyringRefreshTokens';
import { ensureNotificationBridge, onDesktopNotificationClick, showDesktopNotification } from '../desktop/notificationBridge';
import { isDesktopHost } from '../desktop/bridge';
import { exposeVoiceRequested } from '../core/config';
import { hostMedia } from '../voice/room/hostRoom';
import { lazyLivekitMedia } from '../voice/room/lazyLivekitMedia';
import { exposeVoiceForTests } from '../voice/exposeVoice';
import { installVoice } from '../voice/voiceEngine';
import { useVoiceStore } from '../voice/voiceStore';
import { voiceEngine } from '../core/calls/voiceEngine';
import { useAdminDialogStore } from '../core/workspace/adminDialogStore';
import { useMemberCardsStore } from '../core/members/memberCards';
import { installInputGuards } from './shell/inputGuards';
import { resetInviteLookup } from '../core/social/inviteLookup';
import { cancelSearch } from '../core/social/userSearch';
import { resetAttachmentAccess } from '../core/messages/attachmentAccess';
import { useChannelReorderStore } from '../core/servers/channelReorder';
import { clearWebViewCaches } from '../desktop/webViewCaches';

/**
 * What sign-out runs around its own steps (stop the hub, clear the stored session).
 *
 * `leave` runs first: leaving the voice room. `reset` runs last, in this order: presence, channel
 * messages, connection, servers (and the structures asked for ahead), the channel reorder flag, read state, voice, the user search, the drafts,
 * the return places (last channel per server, where channels were left), social, conversations, workspace (and
 * the boot requests sent ahead), settings dialog, admin dialogs, member cards, the fetched attachment addresses and
 * invite details, the account switch a hand-off link may have offered, then the desktop web view's caches. A
 * store that lives for the session puts its `reset` at its place in that order. The
 * notification store is not here: the workspace page resets it when it goes away.
 */
export const SIGN_OUT_STEPS: SignOutSteps = {
  leave: [{ name: 'voice', run: () => voiceEngine().leaveVoiceChannel() }],
  reset: [
    { name: 'presence', run: () => usePresenceStore.getState().reset() },
    {
      name: 'channel messages',
      run: () => {
        useChannelMessageStore.getState().reset();
        forgetHistoryVisits();
      },
    },
    { name: 'connection', run: () => useConnectionStore.getState().reset() },
    {
      name: 'servers',
      run: () => {
        useServerStore.getState().reset();
        forgetEarlySnapshots();
      },
    },
    { name: 'channel reorder', run: () => useChannelReorderStore.getState().reset() },
    { name: 'read state', run: () => useReadStateStore.getState().reset() },
    { name: 'voice', run: () => useVoiceStore.getState().resetAll() },
    { name: 'user search', run: cancelSearch },
    { name: 'drafts', run: forgetDrafts },
    { name: 'return places', run: resetReturnPlaces },
    { name: 'social', run: () => useSocialStore.getState().reset() },
    { name: 'conversations', run: () => useConversationStore.getState().reset() },
    {
      name: 'workspace',
      run: () => {
        useWorkspaceStore.getState().reset();
        forgetBootRequests();
      },
    },
    { name: 'settings dialog', run: () => useSettingsDialogStore.getState().reset() },
    { name: 'admin dialogs', run: () => useAdminDialogStore.getState().reset() },
    { name: 'member cards', run: () => useMemberCardsStore.getState().reset() },
    { name: 'attachment addresses', run: resetAttachmentAccess },
    { name: 'invite details', run: resetInviteLookup },
    // An account switch offered to the account that signs out is forgotten with it.
    { name: 'accountSwitch', run: () => useAccountSwitchStore.getState().reset() },
    // What the desktop's web view cached of the session (viewed attachments) goes too.
    { name: 'web view caches', run: clearWebViewCaches },
  ],
};

let uninstallVoice: () => void = () => {};

/**
 * The voice engine that every caller reaches through `voiceEngine()`, and the voice store's presence lists
 * that server loads and realtime events write. Tests may ask for the engine on the page
 * (`exposeVoice` in the injected configuration).
 */
function wireVoice(): void {
  uninstallVoice();
  // In a browser livekit-client carries the rooms, loaded with the first join; the desktop app's web view
  // has no WebRTC, so there the host's own room engine does, behind the bridge.
  uninstallVoice = installVoice(isDesktopHost() ? hostMedia : lazyLivekitMedia);
  if (exposeVoiceRequested()) exposeVoiceForTests();
}

/**
 * The realtime hub: its events reach the stores, the voice store and the desktop notifications; what it
 * missed while away is fetched once it is back; the session stops and restarts it, presence reads its state.
 */
function wireRealtime(): void {
  setHubEventRegistration(registerHubEvents);
  setResumeStep(() => void catchUpAfterReconnect());
  setRealtimeLinks({ showDesktopNotification });
  registerRealtimeControl({ stop: stopHub, restart: restartHub, unreachable: markConnectionLost });
  setHubStatusSource(() => useConnectionStore.getState().status);
}

let stopFollowing: (() => void) | null = null;

/**
 * While signed in, an activated desktop notification opens its target. The hub is started by the
 * workspace page's boot once the server list is in (sign-out stops it among its own steps).
 */
function followSession(): void {
  stopFollowing?.();
  let stopClicks: (() => void) | null = null;
  const apply = (signedIn: boolean) => {
    if (signedIn && !stopClicks) {
      stopClicks = onDesktopNotificationClick((target) => void openNotificationTarget(target));
    } else if (!signedIn && stopClicks) {
      stopClicks();
      stopClicks = null;
    }
  };
  const unsubscribe = useAuthStore.subscribe((state, previous) => {
    if (state.isAuthenticated !== previous.isAuthenticated) apply(state.isAuthenticated);
  });
  apply(useAuthStore.getState().isAuthenticated);
  stopFollowing = () => {
    unsubscribe();
    stopClicks?.();
  };
}

let stopFollowingTabs: () => void = () => {};

/** Wires the app and restores the stored session, before the root view first renders. */
export function startApp(): void {
  installInputGuards();
  // The desktop host keeps the refresh token in the system keyring: installed before the session is read.
  installKeyringRefreshTokens(() => toast.info(t(KEYRING_UNAVAILABLE_MESSAGE_KEY)));
  setSignOutSteps(SIGN_OUT_STEPS);
  wireVoice();
  wireRealtime();
  void ensureNotificationBridge();
  followSession();
  useAuthStore.getState().initFromStorage();
  // A stored session boots the workspace: its first requests go out now, while the page draws its first frame.
  if (useAuthStore.getState().isAuthenticated) {
    startBootRequests();
    // Once the first frame is drawn, while the answers are on their way: the formatters the first channel's rows
    // and the member list use.
    requestAnimationFrame(() => whenIdle(() => prepareFormatters(currentLocale(), MESSAGE_TIME_FORMATS), 300));
  }
  // Another browser tab that signs out or into another account: this one follows.
  stopFollowingTabs();
  stopFollowingTabs = followOtherTabs();
}
