export { useConnectionStore, typingIn, type ConnectionStatus, type ConnectionStore, type TypingEntry } from './connectionStore';
export {
  hubGroups,
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  markConnectionLost,
  restartSignalR,
  sendConversationTyping,
  sendTyping,
  setHubEventRegistration,
  setResumeStep,
  startSignalR,
  stopSignalR,
  PING_INTERVAL_MS,
  RECONNECT_DELAYS_MS,
} from './hub';
export { createTypingSignaller, showTypingIndicator, TYPING_INDICATOR_MS, TYPING_SIGNAL_INTERVAL_MS, type TypingSignaller } from './typing';
export { dispatchHubEvent, registerHubEvents, HUB_EVENT_NAMES, type HubEventName } from './events';
export { applyProfileUpdate, leaveRemovedServer } from './effects';
export { reloadConversationSummary, reloadFriendsOverview } from './reloads';
export { catchUpAfterReconnect } from './catchUp';
export { setRealtimeLinks, type RealtimeLinks } from './links';
