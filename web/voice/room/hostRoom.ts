// The room interface (room.ts) carried by the desktop host's own room engine: the system web view there has no
// WebRTC, so the host joins the room, captures the microphone and plays remote audio natively (GStreamer), and
// this file is the page's view of it over the bridge's voice facility ("plugin:voice|<op>") and its event
// "vesmaro://voice". The page holds no media: tracks have no page media track and playback elements are
// handles whose attach and detach make the host play or silence that track. Remote video is the exception that
// reaches the page: while a view shows it, the host sends its encoded frames and hostVideo.ts decodes them.
//
// The host sends whole participant records; this file keeps the live objects the interface promises (one
// object per identity for the life of the room) and works out the events from what changed.
import { preferencesStore } from '../../core/preferences/store';
import { invoke, listen, type Unlisten } from '../../desktop/bridge';
import { pickScreenSource, type ScreenSource } from '../screenSourcePicker';
import type {
  AudioCaptureOptions,
  AudioPlayback,
  LocalRoomParticipant,
  LocalRoomTrack,
  PushToTalkKey,
  RemoteRoomParticipant,
  RemoteRoomTrack,
  RoomConnectionQuality,
  RoomEvents,
  RoomParticipant,
  RoomPublication,
  RoomTrack,
  ScreenShareCaptureOptions,
  TrackKind,
  TrackPublishOptions,
  TrackSource,
  VoiceMedia,
  VideoView,
  VoiceRoom,
} from './room';
import { HostVideoView } from './hostVideo';
import { type EventArguments, ParticipantRecord, Publication, RoomRecords } from './roomRecords';

export const VOICE_EVENT = 'vesmaro://voice';
const op = (name: string) => `plugin:voice|${name}`;

/** A participant as the host describes it. */
export interface HostParticipant {
  sid: string;
  identity: string;
  name: string;
  isLocal: boolean;
  tracks: { sid: string; kind: TrackKind; source: TrackSource; muted: boolean }[];
  connectionQuality: RoomConnectionQuality;
  isSpeaking: boolean;
}

/** What the host sends on the voice event. */
export type HostVoiceEvent =
  | { type: 'participant'; participant: HostParticipant }
  | { type: 'participantLeft'; identity: string }
  | { type: 'speakers'; identities: string[] }
  | { type: 'quality'; identity: string; quality: RoomConnectionQuality }
  | { type: 'trackSubscribed'; identity: string; trackSid: string }
  | { type: 'localSpeaking'; speaking: boolean }
  | { type: 'microphoneLost' }
  | { type: 'screenShareEnded'; reason: string }
  | { type: 'level'; rms: number; peak: number }
  | { type: 'disconnected'; reason: string | null };

interface RoomSnapshot {
  local: HostParticipant;
  participants: HostParticipant[];
}

/** The host's failures are plain texts; the room interface rejects with Errors. */
function asError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  return new Error(typeof failure === 'string' ? failure : 'the desktop room engine failed');
}

async function call<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(op(name), args);
  } catch (failure) {
    throw asError(failure);
  }
}

/** Fire and forget, for the operations the interface does not wait for; a failure is said, never thrown. */
function tell(name: string, args: Record<string, unknown>): void {
  call(name, args).catch((error: unknown) => console.warn(`[voice] desktop engine ${name} failed`, error));
}

/** A room event handler that throws is said; the other handlers still hear the event. */
const handlerFailed = (error: unknown) => console.warn('[voice] room event handler failed', error);

const noiseSuppressionWanted = () => preferencesStore.getState().noiseSuppressionEnabled;

/**
 * The microphone the host captures; it exists for the page only as this handle. The host runs RNNoise on it
 * itself, following the noise suppression preference.
 */
class HostMicrophone implements LocalRoomTrack {
  private static next = 0;
  readonly id = `host-microphone-${++HostMicrophone.next}`;
  readonly kind = 'audio' as const;
  readonly source = 'microphone' as const;
  readonly mediaStreamTrack = null;
  readonly displaySurface = null;
  stopped = false;
  constructor(readonly deviceId: string | null) {}
  stop(): void {
    this.stopped = true;
  }
  /**
   * The engine swaps tracks when the pipeline preferences change. The host publishes its own capture, which a
   * page track cannot replace; what it can follow is the noise suppression preference, switched in place.
   */
  async replaceTrack(): Promise<void> {
    await call('set_noise_suppression', { enabled: noiseSuppressionWanted() });
  }
}

/** What the host answers to start_screen_share; `cancelled` when the user closed the desktop's own picker. */
type HostScreenShare =
  { cancelled: true } | { cancelled?: undefined; videoTrackSid: string; audioTrackSid: string | null; displaySurface: string };

function cancelled(): Error {
  const error = new Error('the screen share source choice was cancelled');
  error.name = 'AbortError';
  return error;
}

/** A track of the host's own screen share: the host captures and sends it; the page holds no media. */
class HostScreenTrack implements LocalRoomTrack {
  readonly mediaStreamTrack = null;
  constructor(
    readonly id: string,
    readonly kind: TrackKind,
    readonly source: TrackSource,
    readonly displaySurface: string | null,
  ) {}
  stop(): void {}
  async replaceTrack(): Promise<void> {
    throw new Error('the desktop room engine sends its own screen capture');
  }
}

/** What attach hands out: the host plays the track while at least one of these is attached. */
class HostPlayback implements AudioPlayback {
  autoplay = true;
  constructor(private readonly owner: HostRemoteTrack) {}
  remove(): void {
    this.owner.detach(this);
  }
}

class HostRemoteTrack implements RemoteRoomTrack {
  readonly mediaStreamTrack = null;
  readonly displaySurface = null;
  private readonly playing = new Set<AudioPlayback>();
  constructor(
    readonly id: string,
    readonly kind: TrackKind,
    readonly source: TrackSource,
  ) {}
  attach(element?: AudioPlayback): AudioPlayback {
    const playback = element ?? new HostPlayback(this);
    if (this.playing.size === 0) tell('attach', { trackSid: this.id });
    this.playing.add(playback);
    return playback;
  }
  detach(element?: AudioPlayback): AudioPlayback[] {
    const gone = element ? (this.playing.has(element) ? [element] : []) : [...this.playing];
    for (const playback of gone) this.playing.delete(playback);
    if (gone.length > 0 && this.playing.size === 0) tell('detach', { trackSid: this.id });
    return gone;
  }
}

/**
 * A remote video track: subscribed as soon as it is published, as the library does, but the host receives
 * it only while a view shows it (the stream view is open).
 */
class HostRemoteVideoTrack extends HostRemoteTrack {
  showVideo(): VideoView {
    return new HostVideoView(this.id);
  }
}

const remoteTrack = (sid: string, kind: TrackKind, source: TrackSource): HostRemoteTrack =>
  kind === 'video' ? new HostRemoteVideoTrack(sid, kind, source) : new HostRemoteTrack(sid, kind, source);

abstract class BaseParticipant<T extends RoomTrack> extends ParticipantRecord<T> {
  constructor(identity: string) {
    super(identity, null, handlerFailed);
  }
}

class HostLocalParticipant extends BaseParticipant<LocalRoomTrack> implements LocalRoomParticipant {
  readonly isLocal = true as const;
  /** The push-to-talk setting last told to the host. */
  private pushToTalkSaid = '';
  constructor(
    identity: string,
    private readonly room: HostRoom,
  ) {
    super(identity);
  }
  async publishTrack(track: LocalRoomTrack | MediaStreamTrack): Promise<RoomPublication<LocalRoomTrack>> {
    if (!(track instanceof HostMicrophone)) {
      throw new Error('the desktop room engine publishes only its own microphone capture');
    }
    const { trackSid } = await call<{ trackSid: string }>('publish_microphone', {
      deviceId: track.deviceId,
      muted: false,
      noiseSuppression: noiseSuppressionWanted(),
    });
    const publication = new Publication<LocalRoomTrack>(trackSid, 'audio', 'microphone', false, track);
    this.publications.set(trackSid, publication);
    this.room.emit('localTrackPublished', publication, this);
    return publication;
  }
  async unpublishTrack(track: LocalRoomTrack, stopOnUnpublish: boolean): Promise<void> {
    const publication = this.publicationOf(track);
    if (!publication) return;
    this.publications.delete(publication.trackSid);
    await call('unpublish_microphone');
    if (stopOnUnpublish) track.stop();
    this.room.emit('localTrackUnpublished', publication, this);
  }
  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    await call('set_microphone_enabled', { enabled });
    const mic = this.getTrackPublication('microphone') as Publication<LocalRoomTrack> | null;
    if (mic) this.room.setMuted(this, mic, !enabled);
  }
  /** The host sees the shortcut itself and keys its microphone at once; told only when it changes. */
  setPushToTalk(key: PushToTalkKey | null): void {
    const said = key ? `${key.shortcut}\n${key.allowed}` : '';
    if (said === this.pushToTalkSaid) return;
    this.pushToTalkSaid = said;
    tell('set_push_to_talk', { shortcut: key?.shortcut ?? null, allowed: key?.allowed ?? false });
  }
  /**
   * Starts the host's share: the page's picker chooses among the host's sources (on Wayland the desktop's own
   * picker does, inside the host), then the host captures, encodes and publishes at the preset's size, rate and
   * bitrate. Stopping ends it; the publications go as they do with the library.
   */
  async setScreenShareEnabled(enabled: boolean, capture?: ScreenShareCaptureOptions, publish?: TrackPublishOptions): Promise<void> {
    if (!enabled) {
      if (this.screenPublications().length === 0) return;
      await call('stop_screen_share');
      this.dropScreenShare();
      return;
    }
    if (this.isScreenShareEnabled) return;
    const { system, sources } = await call<{ system: boolean; sources: ScreenSource[] }>('screen_sources');
    let sourceId: string | null = null;
    if (!system) {
      const chosen = await pickScreenSource(sources);
      if (!chosen) throw cancelled();
      sourceId = chosen.id;
    }
    const started = await call<HostScreenShare>('start_screen_share', {
      sourceId,
      width: capture?.resolution.width ?? 1920,
      height: capture?.resolution.height ?? 1080,
      frameRate: capture?.resolution.frameRate ?? 30,
      maxBitrate: publish?.screenShareEncoding?.maxBitrate ?? 5_000_000,
      audio: capture?.audio ?? false,
    });
    if (started.cancelled) throw cancelled();
    const added: Publication<LocalRoomTrack>[] = [];
    const video = new HostScreenTrack(started.videoTrackSid, 'video', 'screen_share', started.displaySurface);
    added.push(new Publication<LocalRoomTrack>(started.videoTrackSid, 'video', 'screen_share', false, video));
    if (started.audioTrackSid) {
      const audio = new HostScreenTrack(started.audioTrackSid, 'audio', 'screen_share_audio', null);
      added.push(new Publication<LocalRoomTrack>(started.audioTrackSid, 'audio', 'screen_share_audio', false, audio));
    }
    for (const publication of added) {
      this.publications.set(publication.trackSid, publication);
      this.room.emit('localTrackPublished', publication, this);
    }
  }

  /** The share's publications are gone (stopped, or ended by the host): each is unpublished. */
  dropScreenShare(): void {
    for (const publication of this.screenPublications()) {
      this.publications.delete(publication.trackSid);
      this.room.emit('localTrackUnpublished', publication, this);
    }
  }

  private screenPublications(): Publication<LocalRoomTrack>[] {
    return [...this.publications.values()].filter(
      (publication) => publication.source === 'screen_share' || publication.source === 'screen_share_audio',
    );
  }
}

class HostRemoteParticipant extends BaseParticipant<RemoteRoomTrack> implements RemoteRoomParticipant {
  readonly isLocal = false as const;
  setVolume(gain: number, source: 'microphone' | 'screen_share_audio'): void {
    tell('set_volume', { identity: this.identity, source, gain: Math.max(0, Math.min(2, gain)) });
  }
}

export class HostRoom extends RoomRecords<HostRemoteParticipant> implements VoiceRoom {
  private local: HostLocalParticipant | null = null;
  private unlisten: Unlisten | null = null;
  private connected = false;
  private ended = false;
  /** The server's active speakers (remote) and the host's reading of the own microphone. */
  private serverSpeakers: string[] = [];
  private localSpeaking = false;
  /** Tracks the host started receiving before connect answered (the subscriber can come up first). */
  private readonly earlySubscriptions = new Set<string>();

  constructor() {
    super(handlerFailed);
  }

  get localParticipant(): LocalRoomParticipant {
    if (!this.local) throw new Error('the room is not connected');
    return this.local;
  }

  protected get localRecord(): HostLocalParticipant | null {
    return this.local;
  }

  override emit<E extends keyof RoomEvents>(event: E, ...args: EventArguments<RoomEvents[E]>): void {
    if (!this.ended) super.emit(event, ...args);
  }

  async connect(url: string, token: string): Promise<void> {
    if (this.connected || this.unlisten) throw new Error('the room is already connecting or connected');
    this.unlisten = await listen<HostVoiceEvent>(VOICE_EVENT, (event) => this.receive(event.payload));
    try {
      const snapshot = await call<RoomSnapshot>('connect', { url, token });
      this.local = new HostLocalParticipant(snapshot.local.identity, this);
      this.update(this.local, snapshot.local, false);
      for (const entry of snapshot.participants) this.update(this.participant(entry.identity), entry, false);
      for (const participant of this.remotes.values()) {
        for (const publication of participant.publications.values()) {
          if (this.earlySubscriptions.has(publication.trackSid)) {
            publication.track = remoteTrack(publication.trackSid, publication.kind, publication.source);
          }
        }
      }
      this.earlySubscriptions.clear();
      this.connected = true;
    } catch (error) {
      this.stopListening();
      throw error;
    }
  }

  async disconnect(): Promise<void> {
    if (this.ended) return;
    if (this.connected) await call('disconnect').catch((error: unknown) => console.warn('[voice] desktop engine leave failed', error));
    this.end(null);
  }

  async setOutputDevice(deviceId: string | null): Promise<void> {
    await call('set_output_device', { deviceId });
  }

  private participant(identity: string): HostRemoteParticipant {
    let participant = this.remotes.get(identity);
    if (!participant) {
      participant = new HostRemoteParticipant(identity);
      this.remotes.set(identity, participant);
    }
    return participant;
  }

  private receive(event: HostVoiceEvent): void {
    if (this.ended || !event || typeof event !== 'object') return;
    // Until connect has answered, its snapshot is the truth; what came before it is already in there, except
    // which tracks already arrive.
    if (!this.connected) {
      if (event.type === 'trackSubscribed') this.earlySubscriptions.add(event.trackSid);
      return;
    }
    switch (event.type) {
      case 'participant': {
        const record = event.participant;
        if (record.isLocal || record.identity === this.local?.identity) {
          if (this.local) this.update(this.local, record, true);
          return;
        }
        const known = this.remotes.has(record.identity);
        const participant = this.participant(record.identity);
        if (!known) {
          // Tracks it already has are announced after it arrives, as the library does.
          this.update(participant, { ...record, tracks: [] }, false);
          this.emit('participantConnected', participant);
        }
        this.update(participant, record, true);
        return;
      }
      case 'participantLeft': {
        const participant = this.remotes.get(event.identity);
        if (!participant) return;
        for (const publication of participant.publications.values()) this.dropPublication(participant, publication);
        this.remotes.delete(event.identity);
        this.serverSpeakers = this.serverSpeakers.filter((identity) => identity !== event.identity);
        this.emit('participantDisconnected', participant);
        return;
      }
      case 'speakers':
        this.serverSpeakers = event.identities.filter((identity) => identity !== this.local?.identity);
        for (const participant of this.remotes.values()) participant.setSpeaking(this.serverSpeakers.includes(participant.identity));
        this.emit('activeSpeakersChanged', this.activeSpeakers());
        return;
      case 'localSpeaking':
        if (!this.local || this.localSpeaking === event.speaking) return;
        this.localSpeaking = event.speaking;
        this.local.setSpeaking(event.speaking);
        this.emit('activeSpeakersChanged', this.activeSpeakers());
        return;
      case 'quality': {
        const participant = event.identity === this.local?.identity ? this.local : this.remotes.get(event.identity);
        if (!participant || participant.connectionQuality === event.quality) return;
        participant.connectionQuality = event.quality;
        this.emit('connectionQualityChanged', event.quality, participant as RoomParticipant);
        return;
      }
      case 'trackSubscribed': {
        const participant = this.remotes.get(event.identity);
        const publication = participant?.publications.get(event.trackSid);
        if (!participant || !publication) return;
        if (!publication.track) publication.track = remoteTrack(publication.trackSid, publication.kind, publication.source);
        this.emit('trackSubscribed', publication.track, publication, participant);
        return;
      }
      case 'microphoneLost': {
        // The host's capture device went away: the publication stays, silent, as a muted microphone.
        const mic = this.local?.getTrackPublication('microphone') as Publication<LocalRoomTrack> | null;
        if (this.local && mic) this.setMuted(this.local, mic, true);
        return;
      }
      case 'screenShareEnded':
        // The shared window closed or the capture stopped: as when a browser's capture ends.
        this.local?.dropScreenShare();
        return;
      case 'disconnected':
        this.end(event.reason ?? null);
        return;
      default:
        return;
    }
  }

  private activeSpeakers(): string[] {
    const identities = [...this.serverSpeakers];
    if (this.localSpeaking && this.local) identities.unshift(this.local.identity);
    return identities;
  }

  /** Brings a participant in line with the host's record; with `announce`, says what changed. */
  private update(participant: HostLocalParticipant | HostRemoteParticipant, record: HostParticipant, announce: boolean): void {
    participant.name = record.name || null;
    if (!announce) participant.connectionQuality = record.connectionQuality;
    const remote = participant instanceof HostRemoteParticipant ? participant : null;
    const seen = new Set<string>();
    for (const track of record.tracks) {
      seen.add(track.sid);
      const publication = participant.publications.get(track.sid) as Publication<RoomTrack> | undefined;
      if (!publication) {
        // The own microphone's publication is made by publishTrack; the host's record of it only updates it.
        if (!remote) continue;
        // Video has its track at once: the host receives it when it is shown (HostVideoView).
        const video = track.kind === 'video' ? remoteTrack(track.sid, track.kind, track.source) : null;
        const added = new Publication<RemoteRoomTrack>(track.sid, track.kind, track.source, track.muted, video);
        remote.publications.set(track.sid, added);
        if (announce) this.emit('trackPublished', added, remote);
        if (announce && video) this.emit('trackSubscribed', video, added, remote);
        continue;
      }
      if (announce) this.setMuted(participant as RoomParticipant, publication, track.muted);
      else publication.isMuted = track.muted;
    }
    if (!remote) return;
    for (const publication of [...remote.publications.values()]) {
      if (!seen.has(publication.trackSid)) this.dropPublication(remote, publication, announce);
    }
  }

  private dropPublication(participant: HostRemoteParticipant, publication: Publication<RemoteRoomTrack>, announce = true): void {
    participant.publications.delete(publication.trackSid);
    const track = publication.track;
    if (track) {
      track.detach();
      publication.track = null;
      if (announce) this.emit('trackUnsubscribed', track, publication, participant);
    }
    if (announce) this.emit('trackUnpublished', publication, participant);
  }

  private end(reason: string | null): void {
    if (this.ended) return;
    const wasConnected = this.connected;
    this.connected = false;
    this.stopListening();
    if (wasConnected) this.events.emit('disconnected', reason);
    this.ended = true;
    this.dropHandlers();
  }

  private stopListening(): void {
    const unlisten = this.unlisten;
    this.unlisten = null;
    unlisten?.();
  }
}

let prepared = false;

/** The desktop host's media backend: the host captures, sends and plays; the page sees handles. */
export const hostMedia: VoiceMedia = {
  unavailableReason: () => null,
  prepare: () => {
    if (prepared) return;
    prepared = true;
    tell('prepare', {});
  },
  canCaptureDisplay: () => true,
  acceptsPageTracks: false,
  createRoom: () => new HostRoom(),
  createLocalAudioTrack: async (options: AudioCaptureOptions) => new HostMicrophone(options.deviceId),
};
