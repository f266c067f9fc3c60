// What the workspace reads of the voice session: the shown screen share and whether the user is in one of
// a server's voice channels. The engine's operations are `voiceEngine()` (core/calls/voiceEngine.ts).
import { useVoiceStore } from '../../voice/voiceStore';

/** Stops showing a screen share in the centre (navigating away from a room's stream). */
export function clearShownScreenShare(): void {
  useVoiceStore.getState().setActiveScreenShare(null);
}

/** Whether the user is in a voice channel of the given channel ids. */
export function inVoiceChannelAmong(channelIds: readonly string[]): boolean {
  const voice = useVoiceStore.getState();
  return voice.activeScope === 'channel' && voice.activeChannelId !== null && channelIds.includes(voice.activeChannelId);
}
