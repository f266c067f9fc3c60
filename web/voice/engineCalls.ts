// What the voice views and push-to-talk ask of the voice engine. Start-up installs the engine's operations
// with `setVoiceEngineCalls`; until then the store-only stand-ins below keep the views consistent (a key
// press shows as held, nothing joins a room).
import { useVoiceStore } from './voiceStore';

export interface VoiceEngineCalls {
  joinVoiceChannel(channelId: string): Promise<void>;
  toggleMute(): Promise<void>;
  toggleDeafen(): Promise<void>;
  leaveActiveVoiceSession(): Promise<void>;
  setPushToTalkActive(pressed: boolean): Promise<void>;
  stopScreenShare(): Promise<void>;
  /** Opens the dialog that starts (or retunes) the user's screen share. */
  openScreenShareDialog(): void;
  joinConversationVoice(conversationId: string): Promise<void>;
  pingConversationVoice(conversationId: string): Promise<void>;
  refreshConversationVoiceParticipants(conversationId: string): Promise<void>;
}

const WITHOUT_ENGINE: VoiceEngineCalls = {
  joinVoiceChannel: async () => {},
  toggleMute: async () => {},
  toggleDeafen: async () => {},
  leaveActiveVoiceSession: async () => {},
  setPushToTalkActive: async (pressed) => useVoiceStore.getState().setPushToTalkPressed(pressed),
  stopScreenShare: async () => {},
  openScreenShareDialog: () => {},
  joinConversationVoice: async () => {},
  pingConversationVoice: async () => {},
  refreshConversationVoiceParticipants: async () => {},
};

let calls: VoiceEngineCalls = WITHOUT_ENGINE;

/** Start-up hands the engine's operations here; returns the function that takes them back. */
export function setVoiceEngineCalls(next: Partial<VoiceEngineCalls>): () => void {
  const installed = { ...WITHOUT_ENGINE, ...next };
  calls = installed;
  return () => {
    if (calls === installed) calls = WITHOUT_ENGINE;
  };
}

export function voiceEngineCalls(): VoiceEngineCalls {
  return calls;
}
