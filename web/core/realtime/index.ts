export { useConnectionStore, typingIn, type ConnectionStatus, type ConnectionStore, type TypingEntry } from './connectionStore';
export {
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  markConnectionLost,
  restartHub,
  setHubEventRegistration,
  setResumeStep,
  startHub,
  stopHub,
  RECONNECT_DELAYS_MS,
} from './hub';
export { hubGroups } from './hubGroups';
export { PING_INTERVAL_MS } from './hubLatency';
export {
  createTypingSignaller,
  sendConversationTyping,
  sendTyping,
  showTypingIndicator,
  TYPING_INDICATOR_MS,
  TYPING_SIGNAL_INTERVAL_MS,
  type TypingSignaller,
} from './typing';
export { dispatchHubEvent, registerHubEvents, HUB_EVENT_NAMES, type HubEventName } from './events';
export { applyProfileUpdate, leaveRemovedServer } from './effects';
export { reloadConversationSummary, reloadFriendsOverview } from './reloads';
export { catchUpAfterReconnect } from './catchUp';
export { setRealtimeLinks, type RealtimeLinks } from './links';
