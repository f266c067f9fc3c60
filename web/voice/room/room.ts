// The room interface: everything the voice engine asks of a media room (a LiveKit room, joined with the URL
// and token of a voice grant). The engine talks to rooms only through these types, so that more than one
// backend can carry them:
//
//   - web/voice/room/livekitRoom.ts   livekit-client in the page (browsers: WebRTC runs in the page);
//   - the desktop host's native room engine, reached through bridge commands (the system web view there has
//     no RTCPeerConnection);
//   - web/voice/testing/memoryRoom.ts an in-memory room for the engine's tests.
//
// Rules for a backend:
//   - Only plain data, callbacks and the page's own media types (MediaStreamTrack, HTMLMediaElement) cross this
//     interface; no type of a media library does.
//   - Participants, publications and tracks are live objects: their fields read the current state whenever
//     they are read, and the same participant (same identity) is the same object for the life of the room.
//   - Events are delivered asynchronously to the call that caused them or synchronously, in the order they
//     happen; `on` returns the function that removes the handler. A backend drops every handler when the room
//     has disconnected and its `disconnected` event was delivered.
//   - Operations that wait return promises that reject with an Error whose message says what went wrong.
//
// Names follow the LiveKit client library's, so that a reader who knows it finds their way.

/** Where a track comes from. */
export type TrackSource = 'microphone' | 'camera' | 'screen_share' | 'screen_share_audio' | 'unknown';

export type TrackKind = 'audio' | 'video';

/** Quality of a participant's link to the room. */
export type RoomConnectionQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** Options of a new room. */
export interface RoomOptions {
  /** Publishers send only the layers someone watches. */
  dynacast: boolean;
  /**
   * Remote audio is mixed through Web Audio (one audio context for the room), which makes per-participant gains
   * above 1 (up to 2, 200 %) take effect.
   */
  webAudioMix: boolean;
}

/** Capture settings of a microphone track. */
export interface AudioCaptureOptions {
  /** A device id of `enumerateDevices`; null is the system default. */
  deviceId: string | null;
  autoGainControl: boolean;
  echoCancellation: boolean;
  noiseSuppression: boolean;
  voiceIsolation: boolean;
  sampleRate: number;
  channelCount: number;
}

/** Options of a track publication. */
export interface TrackPublishOptions {
  /** Discontinuous transmission: silence costs almost nothing. */
  dtx?: boolean;
  name?: string;
  source: TrackSource;
  /** Muting stops the capture (the microphone light goes off); unmuting captures again. */
  stopMicTrackOnMute?: boolean;
  /** Screen-share encoding limits. */
  screenShareEncoding?: { maxBitrate: number; maxFramerate: number };
}

/** Display capture settings of a screen share. */
export interface ScreenShareCaptureOptions {
  audio: boolean;
  systemAudio: 'include' | 'exclude';
  resolution: { width: number; height: number; frameRate: number };
  contentHint: 'motion' | 'detail' | 'text';
  surfaceSwitching: 'include' | 'exclude';
  selfBrowserSurface: 'include' | 'exclude';
  /** Video is always captured. */
  video: true;
}

/**
 * Where a remote audio track plays. In a browser it is the page's media element (an `HTMLAudioElement`, which
 * fits this shape); a backend that plays natively hands out an object of its own.
 */
export interface AudioPlayback {
  autoplay: boolean;
  /** Takes the element out of the document and forgets its media. */
  remove(): void;
}

/** A video track drawn for a view: the element to place, and its release. */
export interface VideoView {
  /** A video or canvas element, with the class the view gives it. */
  readonly element: HTMLElement;
  /** Stops drawing, takes the element out of the document and lets go of what it held. Never fails. */
  dispose(): void;
}

/** A media track of the room, local or remote. */
export interface RoomTrack {
  /** Stable for the life of the track. */
  readonly id: string;
  readonly kind: TrackKind;
  readonly source: TrackSource;
  /**
   * The page's media track, when the media runs in the page; null when it runs outside it (the desktop host's
   * native engine). Reads the current one (a local track's media track changes with `replaceTrack`).
   */
  readonly mediaStreamTrack: MediaStreamTrack | null;
  /** For video: the display surface the capture reports ("browser", "window", "monitor"), else null. */
  readonly displaySurface: string | null;
  /**
   * For video whose media runs outside the page (`mediaStreamTrack` null): draws it in an element of its own,
   * receiving the track only while such a view exists. Absent where the page plays `mediaStreamTrack`.
   */
  showVideo?(): VideoView;
}

/** A remote track: it plays through playback elements. */
export interface RemoteRoomTrack extends RoomTrack {
  /** Attaches the track to `element` (or a new one) and returns that element. */
  attach(element?: AudioPlayback): AudioPlayback;
  /** Detaches it from `element`, or from every element it plays in; returns the elements detached. */
  detach(element?: AudioPlayback): AudioPlayback[];
}

/** A track made and owned by this client. */
export interface LocalRoomTrack extends RoomTrack {
  /** Stops the capture for good. Never fails. */
  stop(): void;
  /**
   * Swaps the media track under this track without re-publishing it (the publication keeps its id and
   * state). The new track is the caller's: stopping this track later does not stop it.
   */
  replaceTrack(mediaStreamTrack: MediaStreamTrack): Promise<void>;
}

/** A publication of a participant: one track of one source. */
export interface RoomPublication<T extends RoomTrack = RoomTrack> {
  readonly trackSid: string;
  readonly kind: TrackKind;
  readonly source: TrackSource;
  readonly isMuted: boolean;
  /** The track, when it is published (local) or subscribed (remote); else null. */
  readonly track: T | null;
}

interface ParticipantBase<T extends RoomTrack> {
  /** The user id of the person. */
  readonly identity: string;
  /** The display name the token carries, or null. */
  readonly name: string | null;
  readonly isLocal: boolean;
  readonly isMicrophoneEnabled: boolean;
  readonly isScreenShareEnabled: boolean;
  readonly isSpeaking: boolean;
  readonly connectionQuality: RoomConnectionQuality;
  /** Every publication, audio and video. */
  readonly trackPublications: readonly RoomPublication<T>[];
  /** The publication of that source, or null. */
  getTrackPublication(source: TrackSource): RoomPublication<T> | null;
  /** Participant events; returns the function that removes the handler. */
  on<E extends keyof ParticipantEvents>(event: E, handler: ParticipantEvents[E]): () => void;
}

export interface ParticipantEvents {
  speakingChanged: (speaking: boolean) => void;
  trackMuted: (publication: RoomPublication) => void;
  trackUnmuted: (publication: RoomPublication) => void;
}

/**
 * Push-to-talk for a backend that sees the global shortcut itself (the desktop host): the shortcut as
 * registered, and whether the key alone decides (false while muted, deafened or server-muted).
 */
export interface PushToTalkKey {
  shortcut: string;
  allowed: boolean;
}

export interface LocalRoomParticipant extends ParticipantBase<LocalRoomTrack> {
  readonly isLocal: true;
  /**
   * Publishes a track: a local track of `createLocalAudioTrack` or a media track of the page (which the
   * backend wraps). Resolves with the publication, whose `track` is the published local track.
   */
  publishTrack(track: LocalRoomTrack | MediaStreamTrack, options: TrackPublishOptions): Promise<RoomPublication<LocalRoomTrack>>;
  /** Removes the publication of that track; with `stopOnUnpublish` also stops it. */
  unpublishTrack(track: LocalRoomTrack, stopOnUnpublish: boolean): Promise<void>;
  /** Mutes or unmutes the microphone publication (which stays published). */
  setMicrophoneEnabled(enabled: boolean): Promise<void>;
  /**
   * Only where the backend keys the microphone itself: from now on the shortcut's presses and releases open and
   * close it at once, ahead of `setMicrophoneEnabled` (null: that alone decides again). Never fails.
   */
  setPushToTalk?(key: PushToTalkKey | null): void;
  /**
   * Starts (with the platform's source picker) or stops the screen share; on start the screen-share and,
   * when the source gives one, the screen-share audio publications appear. Rejects with the platform's error
   * (name "NotAllowedError" or "AbortError" when the user refused or closed the picker).
   */
  setScreenShareEnabled(enabled: boolean, capture?: ScreenShareCaptureOptions, publish?: TrackPublishOptions): Promise<void>;
}

export interface RemoteRoomParticipant extends ParticipantBase<RemoteRoomTrack> {
  readonly isLocal: false;
  /** Playback gain of this participant's microphone or screen-share audio: 0 to 2. */
  setVolume(gain: number, source: 'microphone' | 'screen_share_audio'): void;
}

export type RoomParticipant = LocalRoomParticipant | RemoteRoomParticipant;

/** Room events and their arguments. */
export interface RoomEvents {
  participantConnected: (participant: RemoteRoomParticipant) => void;
  participantDisconnected: (participant: RemoteRoomParticipant) => void;
  /** The identities of those speaking now, loudest first. */
  activeSpeakersChanged: (identities: string[]) => void;
  trackMuted: (publication: RoomPublication, participant: RoomParticipant) => void;
  trackUnmuted: (publication: RoomPublication, participant: RoomParticipant) => void;
  localTrackPublished: (publication: RoomPublication<LocalRoomTrack>, participant: LocalRoomParticipant) => void;
  localTrackUnpublished: (publication: RoomPublication<LocalRoomTrack>, participant: LocalRoomParticipant) => void;
  trackPublished: (publication: RoomPublication<RemoteRoomTrack>, participant: RemoteRoomParticipant) => void;
  trackUnpublished: (publication: RoomPublication<RemoteRoomTrack>, participant: RemoteRoomParticipant) => void;
  /** Every remote track is subscribed automatically as soon as it is published. */
  trackSubscribed: (track: RemoteRoomTrack, publication: RoomPublication<RemoteRoomTrack>, participant: RemoteRoomParticipant) => void;
  trackUnsubscribed: (track: RemoteRoomTrack, publication: RoomPublication<RemoteRoomTrack>, participant: RemoteRoomParticipant) => void;
  connectionQualityChanged: (quality: RoomConnectionQuality, participant: RoomParticipant) => void;
  /**
   * The room is gone: after `disconnect`, or when the server or the network dropped it and the backend's
   * own reconnection gave up. Delivered once.
   */
  disconnected: (reason: string | null) => void;
}

/** One room of the media server. */
export interface VoiceRoom {
  /** Connects with the grant's URL and token; resolves once connected, rejects otherwise. */
  connect(url: string, token: string): Promise<void>;
  /** Leaves the room; resolves once left (after the `disconnected` event). Never rejects. */
  disconnect(): Promise<void>;
  /** The user's own participant; valid after `connect`. */
  readonly localParticipant: LocalRoomParticipant;
  readonly remoteParticipants: readonly RemoteRoomParticipant[];
  /** Plays remote audio on that output device (null: the system default). Rejects where it cannot route. */
  setOutputDevice(deviceId: string | null): Promise<void>;
  on<E extends keyof RoomEvents>(event: E, handler: RoomEvents[E]): () => void;
}

/** A media backend: makes rooms and microphone tracks. */
export interface VoiceMedia {
  /**
   * Why voice cannot run here (a dictionary key of the message to show), or null when it can. Checked before a
   * join asks the service for a grant.
   */
  unavailableReason(): string | null;
  /**
   * Fetches what the backend needs before its first room (a library loaded on first use); the engine starts it
   * with a join and calls `createRoom` only once it resolved. Absent: nothing to load.
   */
  load?(): Promise<void>;
  /**
   * The user points at or focuses a voice channel, so a join may follow: the backend may get ready for it in the background
   * (the desktop host loads its media framework). Cheap to call again; absent: nothing to get ready.
   */
  prepare?(): void;
  /**
   * Whether this backend can share a screen; absent: whether the page has display capture
   * (`getDisplayMedia`).
   */
  canCaptureDisplay?(): boolean;
  /** Whether published audio may be a media track of the page (the noise suppression graph's output). */
  readonly acceptsPageTracks: boolean;
  createRoom(options: RoomOptions): VoiceRoom;
  /** Captures the microphone; rejects with the platform's error (NotFoundError, NotAllowedError, ...). */
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalRoomTrack>;
}
