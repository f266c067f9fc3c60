import type { NotificationRecord } from '../notifications/model';
import type { VoiceParticipant } from '../calls/participant';

// What the event handlers reach outside web/core: the voice store and engine (web/voice) and the desktop
// notification bridge (web/desktop). The start-up module installs them; until then voice events and
// desktop notifications have nowhere to go and are left out.

/** The voice session as the handlers need to know it. */
export interface VoiceSessionView {
  activeScope: 'channel' | 'conversation' | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
}

export interface RealtimeVoice {
  session(): VoiceSessionView;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  addParticipant(participant: VoiceParticipant): void;
  removeParticipant(userId: string): void;
  updateUserProfile(userId: string, changes: { displayName?: string; avatarUrl?: string | null }): void;
  /** The voice engine's operations; absent until the engine exists. */
  leaveVoiceChannel?(): Promise<void>;
  joinVoiceChannel?(channelId: string): Promise<void>;
  syncServerVoiceMuteState?(serverId: string, isMuted: boolean): Promise<void> | void;
  refreshConversationVoiceParticipants?(conversationId: string): Promise<void>;
}

export interface RealtimeLinks {
  voice?: RealtimeVoice;
  /** Hands a new notification to the desktop notification bridge, which decides whether it is shown. */
  showDesktopNotification?: (notification: NotificationRecord) => Promise<unknown> | void;
}

let links: RealtimeLinks = {};

/** Installs the links (replacing any before); returns a function that removes them again. */
export function setRealtimeLinks(next: RealtimeLinks): () => void {
  links = next;
  return () => {
    if (links === next) links = {};
  };
}

export function realtimeLinks(): RealtimeLinks {
  return links;
}
