// What the workspace asks of the voice engine: join and leave a voice channel, find the voice session that
// was recorded before a reload and rejoin a conversation's call. The engine is not part of the app yet;
// until start-up installs it with `setWorkspaceVoice`, joining and leaving only change the selection and
// there is never a saved session to resume.
import { useVoiceStore } from '../../voice/voiceStore';

/** A voice session recorded before a reload, as the engine reads it back. */
export type SavedVoiceSession =
  | { scope: 'conversation'; conversationId: string }
  | { scope: 'channel'; serverId: string; channelId: string };

export interface WorkspaceVoice {
  joinVoiceChannel(channelId: string): Promise<void>;
  leaveVoiceChannel(): Promise<void>;
  /** The session to resume after a reload, or null. */
  savedVoiceSession(): SavedVoiceSession | null;
  joinConversationVoice(conversationId: string): Promise<void>;
}

const WITHOUT_ENGINE: WorkspaceVoice = {
  joinVoiceChannel: async () => {},
  leaveVoiceChannel: async () => {},
  savedVoiceSession: () => null,
  joinConversationVoice: async () => {},
};

let engine: WorkspaceVoice = WITHOUT_ENGINE;

/** Start-up hands the voice engine's operations here; returns a function that removes them again. */
export function setWorkspaceVoice(next: WorkspaceVoice): () => void {
  engine = next;
  return () => {
    if (engine === next) engine = WITHOUT_ENGINE;
  };
}

export function workspaceVoice(): WorkspaceVoice {
  return engine;
}

/** Stops showing a screen share in the centre (navigating away from a room's stream). */
export function clearShownScreenShare(): void {
  useVoiceStore.getState().setActiveScreenShare(null);
}

/** Whether the user is in a voice channel of the given channel ids. */
export function inVoiceChannelAmong(channelIds: readonly string[]): boolean {
  const voice = useVoiceStore.getState();
  return voice.activeScope === 'channel' && voice.activeChannelId !== null && channelIds.includes(voice.activeChannelId);
}
