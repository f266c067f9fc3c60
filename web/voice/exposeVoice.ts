// Tests only: the end-to-end scenarios ask for the voice engine on the page (`exposeVoice` in the injected
// configuration) to press what the views do not show yet and to read the room. Start-up installs it only
// when asked; a normal build never does.
import { preferencesStore } from '../core/preferences/store';
import { voiceEngineState } from './engine/state';
import { voiceEngineOperations as engine } from './voiceEngine';
import { useVoiceStore } from './voiceStore';

declare global {
  interface Window {
    __vesmaroVoice?: unknown;
  }
}

export function exposeVoiceForTests(): void {
  window.__vesmaroVoice = {
    engine,
    store: () => useVoiceStore.getState(),
    room: () => voiceEngineState.currentRoom,
    playback: () => ({
      microphone: [...voiceEngineState.remoteAudioElements.keys()],
      screenShare: [...voiceEngineState.remoteScreenShareAudioElements.keys()],
    }),
    /** Turns noise suppression on or off, as the audio settings do. */
    setNoiseSuppression: (enabled: boolean) => preferencesStore.getState().setNoiseSuppressionEnabled(enabled),
    /** Stops the local speaking monitor (for measuring what it costs). */
    stopSpeakingMonitor: () => {
      voiceEngineState.disposeSpeakingMonitor?.();
      voiceEngineState.disposeSpeakingMonitor = null;
    },
    /** The raw microphone track of the session. */
    localMicrophone: () => voiceEngineState.currentLocalAudioTrack?.mediaStreamTrack ?? null,
    /** Handlers the engine holds on the current room and its participants. */
    roomHandlers: () => voiceEngineState.roomHandlers.length,
  };
}
