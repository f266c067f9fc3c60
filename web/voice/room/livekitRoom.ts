// The room interface (room.ts) carried by livekit-client in the page: WebRTC runs here, remote audio plays
// through media elements mixed with Web Audio. Every livekit-client object is wrapped once (the same wrapper
// for the same object), so the engine can keep wrappers in maps and compare them; nothing of livekit-client
// leaves this file.
import {
  ConnectionQuality,
  createLocalAudioTrack,
  LocalTrack,
  type LocalParticipant,
  type LocalTrackPublication,
  type Participant,
  ParticipantEvent,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
  Room,
  RoomEvent,
  Track,
  type TrackPublication,
} from 'livekit-client';
import type {
  AudioCaptureOptions,
  AudioPlayback,
  LocalRoomParticipant,
  LocalRoomTrack,
  ParticipantEvents,
  RemoteRoomParticipant,
  RemoteRoomTrack,
  RoomConnectionQuality,
  RoomEvents,
  RoomOptions,
  RoomParticipant,
  RoomPublication,
  RoomTrack,
  ScreenShareCaptureOptions,
  TrackPublishOptions,
  TrackSource,
  VoiceMedia,
  VoiceRoom,
} from './room';
import { browserVoiceUnavailable } from './browserSupport';

const SOURCES: Record<string, TrackSource> = {
  [Track.Source.Microphone]: 'microphone',
  [Track.Source.Camera]: 'camera',
  [Track.Source.ScreenShare]: 'screen_share',
  [Track.Source.ScreenShareAudio]: 'screen_share_audio',
};
const toSource = (source: Track.Source): TrackSource => SOURCES[source] ?? 'unknown';
const fromSource = (source: TrackSource): Track.Source =>
  (Object.entries(SOURCES).find(([, value]) => value === source)?.[0] as Track.Source | undefined) ?? Track.Source.Unknown;

function toQuality(quality: ConnectionQuality | string): RoomConnectionQuality {
  switch (quality) {
    case ConnectionQuality.Excellent:
      return 'excellent';
    case ConnectionQuality.Good:
      return 'good';
    case ConnectionQuality.Poor:
      return 'poor';
    case ConnectionQuality.Lost:
      return 'lost';
    default:
      return 'unknown';
  }
}

function displaySurfaceOf(track: Track | undefined): string | null {
  const settings = track?.mediaStreamTrack?.getSettings?.() as (MediaTrackSettings & { displaySurface?: string }) | undefined;
  return typeof settings?.displaySurface === 'string' ? settings.displaySurface : null;
}

/** One wrapper per library track, whichever room or capture made it. */
const trackWrappers = new WeakMap<Track, RoomTrack>();

/** Wraps the objects of one room; a new room gets a new set. */
class Wrappers {
  private readonly publications = new WeakMap<TrackPublication, RoomPublication>();
  private readonly participants = new WeakMap<Participant, RoomParticipant>();

  track(track: Track): RoomTrack {
    let wrapped = trackWrappers.get(track);
    if (!wrapped) {
      wrapped = track instanceof LocalTrack ? localTrack(track) : remoteTrack(track as RemoteTrack);
      trackWrappers.set(track, wrapped);
    }
    return wrapped;
  }

  publication<T extends RoomTrack>(publication: TrackPublication): RoomPublication<T> {
    let wrapped = this.publications.get(publication);
    if (!wrapped) {
      const self = this;
      wrapped = {
        get trackSid() {
          return publication.trackSid;
        },
        get kind() {
          return publication.kind === Track.Kind.Video ? 'video' : 'audio';
        },
        get source() {
          return toSource(publication.source);
        },
        get isMuted() {
          return publication.isMuted;
        },
        get track() {
          return publication.track ? self.track(publication.track) : null;
        },
      };
      this.publications.set(publication, wrapped);
    }
    return wrapped as RoomPublication<T>;
  }

  participant(participant: LocalParticipant): LocalRoomParticipant;
  participant(participant: RemoteParticipant): RemoteRoomParticipant;
  participant(participant: Participant): RoomParticipant;
  participant(participant: Participant): RoomParticipant {
    let wrapped = this.participants.get(participant);
    if (!wrapped) {
      wrapped = participantWrapper(participant, this);
      this.participants.set(participant, wrapped);
    }
    return wrapped;
  }
}

/** A wrapper that a track wrapper reaches its library object through (for publish and unpublish). */
const localTracks = new WeakMap<LocalRoomTrack, LocalTrack>();

let nextLocalId = 0;
const trackId = (track: Track) => track.sid ?? track.mediaStreamTrack?.id ?? `local-${++nextLocalId}`;

/**
 * What a local and a remote track wrapper both read of their library track, as live getters: a wrapper is its
 * own methods with these properties added.
 */
function trackFields(track: Track): PropertyDescriptorMap {
  return Object.getOwnPropertyDescriptors({
    id: trackId(track),
    get kind() {
      return track.kind === Track.Kind.Video ? ('video' as const) : ('audio' as const);
    },
    get source() {
      return toSource(track.source);
    },
    get mediaStreamTrack() {
      return track.mediaStreamTrack ?? null;
    },
    get displaySurface() {
      return displaySurfaceOf(track);
    },
  } satisfies RoomTrack);
}

function localTrack(track: LocalTrack): LocalRoomTrack {
  const methods: Pick<LocalRoomTrack, 'stop' | 'replaceTrack'> = {
    stop() {
      try {
        track.stop();
      } catch {
        /* stopping never fails */
      }
    },
    async replaceTrack(mediaStreamTrack) {
      await track.replaceTrack(mediaStreamTrack, true);
    },
  };
  const wrapped = Object.defineProperties(methods, trackFields(track)) as LocalRoomTrack;
  localTracks.set(wrapped, track);
  return wrapped;
}

function remoteTrack(track: RemoteTrack): RemoteRoomTrack {
  const methods: Pick<RemoteRoomTrack, 'attach' | 'detach'> = {
    attach(element) {
      return element ? track.attach(element as HTMLMediaElement) : track.attach();
    },
    detach(element) {
      return element ? [track.detach(element as HTMLMediaElement)] : track.detach();
    },
  };
  return Object.defineProperties(methods, trackFields(track)) as RemoteRoomTrack;
}

function participantWrapper(participant: Participant, wrappers: Wrappers): RoomParticipant {
  const local = participant.isLocal;
  const base = {
    get identity() {
      return participant.identity;
    },
    get name() {
      return participant.name || null;
    },
    get isMicrophoneEnabled() {
      return participant.isMicrophoneEnabled;
    },
    get isScreenShareEnabled() {
      return participant.isScreenShareEnabled;
    },
    get isSpeaking() {
      return participant.isSpeaking;
    },
    get connectionQuality() {
      return toQuality(participant.connectionQuality);
    },
    get trackPublications() {
      return [...participant.trackPublications.values()].map((publication) => wrappers.publication(publication));
    },
    getTrackPublication(source: TrackSource) {
      const publication = participant.getTrackPublication(fromSource(source));
      return publication ? wrappers.publication(publication) : null;
    },
    on<E extends keyof ParticipantEvents>(event: E, handler: ParticipantEvents[E]) {
      const [name, listener] = participantListener(event, handler, wrappers);
      const emitter = participant as unknown as { on(name: string, l: Listener): void; off(name: string, l: Listener): void };
      emitter.on(name, listener);
      return () => void emitter.off(name, listener);
    },
  };
  if (local) {
    const me = participant as LocalParticipant;
    const wrapped = Object.defineProperties(
      {
        async publishTrack(track: LocalRoomTrack | MediaStreamTrack, options: TrackPublishOptions) {
          const target = track instanceof MediaStreamTrack ? track : localTracks.get(track);
          if (!target) throw new Error('this track was not made by this room backend');
          const publication = await me.publishTrack(target, {
            dtx: options.dtx,
            name: options.name,
            source: fromSource(options.source),
            stopMicTrackOnMute: options.stopMicTrackOnMute,
            screenShareEncoding: options.screenShareEncoding,
          });
          return wrappers.publication<LocalRoomTrack>(publication);
        },
        async unpublishTrack(track: LocalRoomTrack, stopOnUnpublish: boolean) {
          const target = localTracks.get(track);
          if (target) await me.unpublishTrack(target, stopOnUnpublish);
        },
        async setMicrophoneEnabled(enabled: boolean) {
          await me.setMicrophoneEnabled(enabled);
        },
        async setScreenShareEnabled(enabled: boolean, capture?: ScreenShareCaptureOptions, publish?: TrackPublishOptions) {
          await me.setScreenShareEnabled(
            enabled,
            capture && {
              audio: capture.audio,
              systemAudio: capture.systemAudio,
              resolution: capture.resolution,
              contentHint: capture.contentHint,
              surfaceSwitching: capture.surfaceSwitching,
              selfBrowserSurface: capture.selfBrowserSurface,
              video: true,
            },
            publish && { screenShareEncoding: publish.screenShareEncoding },
          );
        },
      },
      { ...Object.getOwnPropertyDescriptors(base), isLocal: { value: true, enumerable: true } },
    );
    return wrapped as unknown as LocalRoomParticipant;
  }
  const remote = participant as RemoteParticipant;
  const wrapped = Object.defineProperties(
    {
      setVolume(gain: number, source: 'microphone' | 'screen_share_audio') {
        remote.setVolume(gain, source === 'microphone' ? Track.Source.Microphone : Track.Source.ScreenShareAudio);
      },
    },
    { ...Object.getOwnPropertyDescriptors(base), isLocal: { value: false, enumerable: true } },
  );
  return wrapped as unknown as RemoteRoomParticipant;
}

type Listener = (...args: any[]) => void;

function participantListener<E extends keyof ParticipantEvents>(
  event: E,
  handler: ParticipantEvents[E],
  wrappers: Wrappers,
): [ParticipantEvent, Listener] {
  switch (event) {
    case 'speakingChanged':
      return [ParticipantEvent.IsSpeakingChanged, (speaking: boolean) => (handler as ParticipantEvents['speakingChanged'])(speaking)];
    case 'trackMuted':
      return [
        ParticipantEvent.TrackMuted,
        (publication: TrackPublication) => (handler as ParticipantEvents['trackMuted'])(wrappers.publication(publication)),
      ];
    default:
      return [
        ParticipantEvent.TrackUnmuted,
        (publication: TrackPublication) => (handler as ParticipantEvents['trackUnmuted'])(wrappers.publication(publication)),
      ];
  }
}

function roomListener<E extends keyof RoomEvents>(event: E, handler: RoomEvents[E], w: Wrappers): [RoomEvent, Listener] {
  const h = handler as Listener;
  switch (event) {
    case 'participantConnected':
      return [RoomEvent.ParticipantConnected, (p: RemoteParticipant) => h(w.participant(p))];
    case 'participantDisconnected':
      return [RoomEvent.ParticipantDisconnected, (p: RemoteParticipant) => h(w.participant(p))];
    case 'activeSpeakersChanged':
      return [RoomEvent.ActiveSpeakersChanged, (speakers: Participant[]) => h(speakers.map((s) => s.identity))];
    case 'trackMuted':
      return [RoomEvent.TrackMuted, (pub: TrackPublication, p: Participant) => h(w.publication(pub), w.participant(p))];
    case 'trackUnmuted':
      return [RoomEvent.TrackUnmuted, (pub: TrackPublication, p: Participant) => h(w.publication(pub), w.participant(p))];
    case 'localTrackPublished':
      return [RoomEvent.LocalTrackPublished, (pub: LocalTrackPublication, p: LocalParticipant) => h(w.publication(pub), w.participant(p))];
    case 'localTrackUnpublished':
      return [
        RoomEvent.LocalTrackUnpublished,
        (pub: LocalTrackPublication, p: LocalParticipant) => h(w.publication(pub), w.participant(p)),
      ];
    case 'trackPublished':
      return [RoomEvent.TrackPublished, (pub: RemoteTrackPublication, p: RemoteParticipant) => h(w.publication(pub), w.participant(p))];
    case 'trackUnpublished':
      return [RoomEvent.TrackUnpublished, (pub: RemoteTrackPublication, p: RemoteParticipant) => h(w.publication(pub), w.participant(p))];
    case 'trackSubscribed':
      return [
        RoomEvent.TrackSubscribed,
        (track: RemoteTrack, pub: RemoteTrackPublication, p: RemoteParticipant) => h(w.track(track), w.publication(pub), w.participant(p)),
      ];
    case 'trackUnsubscribed':
      return [
        RoomEvent.TrackUnsubscribed,
        (track: RemoteTrack, pub: RemoteTrackPublication, p: RemoteParticipant) => h(w.track(track), w.publication(pub), w.participant(p)),
      ];
    case 'connectionQualityChanged':
      return [RoomEvent.ConnectionQualityChanged, (quality: ConnectionQuality, p: Participant) => h(toQuality(quality), w.participant(p))];
    default:
      return [RoomEvent.Disconnected, (reason?: unknown) => h(reason === undefined || reason === null ? null : String(reason))];
  }
}

function livekitRoom(options: RoomOptions): VoiceRoom {
  const room = new Room({ dynacast: options.dynacast, webAudioMix: options.webAudioMix });
  const wrappers = new Wrappers();
  // A page that has had no user gesture yet (a session resumed after a reload) may not start audio: the
  // next click or key press starts it.
  const gestures = ['pointerdown', 'keydown'] as const;
  const startOnGesture = () => {
    void room.startAudio().then(
      () => room.canPlaybackAudio && stopWaiting(),
      () => {},
    );
  };
  const stopWaiting = () => {
    for (const name of gestures) document.removeEventListener(name, startOnGesture, true);
  };
  room.on(RoomEvent.Disconnected, stopWaiting);
  return {
    async connect(url, token) {
      await room.connect(url, token);
      // Not awaited: without a gesture, starting may wait for one.
      if (typeof document !== 'undefined') {
        for (const name of gestures) document.addEventListener(name, startOnGesture, true);
      }
      void room.startAudio().then(
        () => room.canPlaybackAudio && stopWaiting(),
        () => {},
      );
    },
    async disconnect() {
      stopWaiting();
      await room.disconnect().catch(() => {});
    },
    get localParticipant() {
      return wrappers.participant(room.localParticipant);
    },
    get remoteParticipants() {
      return [...room.remoteParticipants.values()].map((participant) => wrappers.participant(participant));
    },
    async setOutputDevice(deviceId) {
      const switched = await room.switchActiveDevice('audiooutput', deviceId ?? 'default');
      if (switched === false) throw new Error('the output device could not be selected');
    },
    on(event, handler) {
      const [name, listener] = roomListener(event, handler, wrappers);
      room.on(name, listener);
      return () => void room.off(name, listener);
    },
  };
}

/** Voice in a browser page: livekit-client, WebRTC of the page. */
export const livekitMedia: VoiceMedia = {
  unavailableReason: browserVoiceUnavailable,
  acceptsPageTracks: true,
  createRoom: livekitRoom,
  async createLocalAudioTrack(options: AudioCaptureOptions) {
    const track = await createLocalAudioTrack({
      autoGainControl: options.autoGainControl,
      sampleRate: options.sampleRate,
      channelCount: options.channelCount,
      deviceId: options.deviceId ?? undefined,
      echoCancellation: options.echoCancellation,
      noiseSuppression: options.noiseSuppression,
      voiceIsolation: options.voiceIsolation,
    });
    return new Wrappers().track(track) as LocalRoomTrack;
  },
};

/** For the playback element type check of the interface: an HTMLAudioElement is an AudioPlayback. */
export type _PlaybackFits = HTMLAudioElement extends AudioPlayback ? true : never;
