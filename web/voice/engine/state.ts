// The voice engine state: one record for the document, read and written by the engine's modules.
import type { AudioPlayback, LocalRoomTrack, VoiceMedia, VoiceRoom } from '../room/room';

export interface VoiceEngineState {
  /** The media backend that makes rooms; installed at start-up. */
  media: VoiceMedia | null;
  currentRoom: VoiceRoom | null;
  disposeSpeakingMonitor: (() => void) | null;
  /** The captured microphone (raw). */
  currentLocalAudioTrack: LocalRoomTrack | null;
  /** The track of the microphone publication. */
  currentPublishedAudioTrack: LocalRoomTrack | null;
  /** Output of the audio pipeline (noise suppression, input gain) while one is in use. */
  currentProcessedAudioTrack: MediaStreamTrack | null;
  currentPublishedNoiseSuppressionPreference: boolean | null;
  /** Whether the publication was built with an input gain stage. */
  currentPublishedInputGainStage: boolean | null;
  pendingMicrophonePipelineRefresh: boolean;
  microphonePipelineRefreshPromise: Promise<void> | null;
  pendingMicrophoneEnabledSync: boolean;
  microphoneEnabledSyncPromise: Promise<void> | null;
  currentAppliedMicrophoneEnabled: boolean | null;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  remoteAudioElements: Map<string, AudioPlayback>;
  remoteScreenShareAudioElements: Map<string, AudioPlayback>;
  /** Removes the handlers of the current room and its participants. */
  roomHandlers: (() => void)[];
}

export const voiceEngineState: VoiceEngineState = {
  media: null,
  currentRoom: null,
  disposeSpeakingMonitor: null,
  currentLocalAudioTrack: null,
  currentPublishedAudioTrack: null,
  currentProcessedAudioTrack: null,
  currentPublishedNoiseSuppressionPreference: null,
  currentPublishedInputGainStage: null,
  pendingMicrophonePipelineRefresh: false,
  microphonePipelineRefreshPromise: null,
  pendingMicrophoneEnabledSync: false,
  microphoneEnabledSyncPromise: null,
  currentAppliedMicrophoneEnabled: null,
  manualMutePreference: false,
  pushToTalkPressed: false,
  remoteAudioElements: new Map(),
  remoteScreenShareAudioElements: new Map(),
  roomHandlers: [],
};
