// An in-memory media backend that follows the room interface (../room/room.ts), for tests of the voice
// engine: the test plays the media server (remote people arrive, publish, speak, leave; the server drops the
// room) and reads what the engine did to the room (publications, microphone state, playback, volumes).
import type {
  AudioCaptureOptions,
  AudioPlayback,
  LocalRoomParticipant,
  LocalRoomTrack,
  PushToTalkKey,
  RemoteRoomParticipant,
  RemoteRoomTrack,
  RoomConnectionQuality,
  RoomOptions,
  RoomPublication,
  RoomTrack,
  ScreenShareCaptureOptions,
  TrackKind,
  TrackPublishOptions,
  TrackSource,
  VoiceMedia,
  VoiceRoom,
} from '../room/room';
import { ParticipantRecord, Publication, RoomRecords } from '../room/roomRecords';

let nextId = 0;

/** A media track stand-in: enough of MediaStreamTrack for the engine (id, kind, readyState, stop). */
export class FakeMediaTrack {
  readonly id = `media-${++nextId}`;
  readonly kind: TrackKind;
  readyState: 'live' | 'ended' = 'live';
  constructor(
    kind: TrackKind = 'audio',
    readonly label = '',
  ) {
    this.kind = kind;
  }
  stop(): void {
    this.readyState = 'ended';
  }
}

export class MemoryLocalTrack implements LocalRoomTrack {
  readonly id = `local-${++nextId}`;
  readonly kind: TrackKind;
  readonly source: TrackSource;
  readonly displaySurface: string | null = null;
  stopped = false;
  /** The page's media track; null for a capture made outside the page (as the desktop host's). */
  media: FakeMediaTrack | null;
  replaceCalls = 0;
  constructor(kind: TrackKind, source: TrackSource, media: FakeMediaTrack | null = new FakeMediaTrack(kind)) {
    this.kind = kind;
    this.source = source;
    this.media = media;
  }
  get mediaStreamTrack(): MediaStreamTrack | null {
    return this.media as unknown as MediaStreamTrack | null;
  }
  stop(): void {
    this.stopped = true;
    this.media?.stop();
  }
  /** Set by a test to make the next replace fail. */
  failReplace: Error | null = null;
  async replaceTrack(mediaStreamTrack: MediaStreamTrack): Promise<void> {
    this.replaceCalls += 1;
    if (this.failReplace) throw this.failReplace;
    if (!mediaStreamTrack) throw new Error('replaceTrack needs a media track');
    this.media = mediaStreamTrack as unknown as FakeMediaTrack;
  }
}

/** A playback element stand-in. */
export class MemoryPlayback implements AudioPlayback {
  autoplay = false;
  removed = false;
  readonly tracks = new Set<MemoryRemoteTrack>();
  remove(): void {
    this.removed = true;
  }
}

export class MemoryRemoteTrack implements RemoteRoomTrack {
  readonly id = `remote-${++nextId}`;
  readonly mediaStreamTrack: MediaStreamTrack;
  readonly elements = new Set<MemoryPlayback>();
  constructor(
    readonly kind: TrackKind,
    readonly source: TrackSource,
    readonly displaySurface: string | null = null,
  ) {
    this.mediaStreamTrack = new FakeMediaTrack(kind) as unknown as MediaStreamTrack;
  }
  attach(element?: AudioPlayback): AudioPlayback {
    const target = (element as MemoryPlayback | undefined) ?? new MemoryPlayback();
    target.tracks.add(this);
    this.elements.add(target);
    return target;
  }
  detach(element?: AudioPlayback): AudioPlayback[] {
    const targets = element ? [element as MemoryPlayback] : [...this.elements];
    for (const target of targets) {
      target.tracks.delete(this);
      this.elements.delete(target);
    }
    return targets;
  }
}

/** A publication with a made-up track sid, unmuted. */
export class MemoryPublication<T extends RoomTrack = RoomTrack> extends Publication<T> {
  constructor(kind: TrackKind, source: TrackSource, track: T | null) {
    super(`TR_${++nextId}`, kind, source, false, track);
  }
}

abstract class MemoryParticipant<T extends RoomTrack> extends ParticipantRecord<T> {
  override connectionQuality: RoomConnectionQuality = 'excellent';
  /** Adds a publication to the participant's record. */
  add(publication: Publication<T>): void {
    this.publications.set(publication.trackSid, publication);
  }
}

export class MemoryRemoteParticipant extends MemoryParticipant<MemoryRemoteTrack> implements RemoteRoomParticipant {
  readonly isLocal = false as const;
  /** Gains the engine set, by source. */
  readonly volumes: Record<string, number> = {};
  setVolume(gain: number, source: 'microphone' | 'screen_share_audio'): void {
    this.volumes[source] = gain;
  }
}

export class MemoryLocalParticipant extends MemoryParticipant<LocalRoomTrack> implements LocalRoomParticipant {
  readonly isLocal = true as const;
  /** Every microphone on/off the engine applied, in order. */
  readonly microphoneCalls: boolean[] = [];
  /** Each change of the push-to-talk key the engine handed over (a backend that keys the microphone itself). */
  readonly pushToTalkKeys: (PushToTalkKey | null)[] = [];
  /** Faults a test sets for the next call. */
  failPublish: Error | null = null;
  failScreenShare: Error | null = null;
  /** Resolves a pending `setMicrophoneEnabled`; tests hold it to see requests pile up. */
  holdMicrophone: Promise<void> | null = null;
  lastScreenShare: { capture?: ScreenShareCaptureOptions; publish?: TrackPublishOptions } | null = null;
  constructor(
    identity: string,
    name: string | null,
    private readonly room: MemoryRoom,
  ) {
    super(identity, name);
  }
  async publishTrack(track: LocalRoomTrack | MediaStreamTrack, options: TrackPublishOptions): Promise<RoomPublication<LocalRoomTrack>> {
    await Promise.resolve();
    if (this.failPublish) throw this.failPublish;
    const local =
      track instanceof MemoryLocalTrack ? track : new MemoryLocalTrack('audio', options.source, track as unknown as FakeMediaTrack);
    const publication = new MemoryPublication<LocalRoomTrack>(local.kind, options.source, local);
    this.add(publication);
    this.room.publishOptions.push(options);
    this.room.emit('localTrackPublished', publication, this);
    return publication;
  }
  async unpublishTrack(track: LocalRoomTrack, stopOnUnpublish: boolean): Promise<void> {
    const publication = this.publicationOf(track);
    if (!publication) return;
    this.publications.delete(publication.trackSid);
    if (stopOnUnpublish) track.stop();
    this.room.emit('localTrackUnpublished', publication, this);
  }
  setPushToTalk(key: PushToTalkKey | null): void {
    if (JSON.stringify(key) !== JSON.stringify(this.pushToTalkKeys.at(-1) ?? null)) this.pushToTalkKeys.push(key);
  }
  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    this.microphoneCalls.push(enabled);
    if (this.holdMicrophone) await this.holdMicrophone;
    const mic = this.getTrackPublication('microphone');
    if (mic) mic.isMuted = !enabled;
  }
  async setScreenShareEnabled(enabled: boolean, capture?: ScreenShareCaptureOptions, publish?: TrackPublishOptions): Promise<void> {
    await Promise.resolve();
    if (enabled) {
      if (this.failScreenShare) throw this.failScreenShare;
      this.lastScreenShare = { capture, publish };
      const video = new MemoryPublication<LocalRoomTrack>('video', 'screen_share', new MemoryLocalTrack('video', 'screen_share'));
      this.add(video);
      this.room.emit('localTrackPublished', video, this);
    } else {
      for (const publication of this.trackPublications.filter((p) => p.source.startsWith('screen_share'))) {
        this.publications.delete(publication.trackSid);
        publication.track?.stop();
        this.room.emit('localTrackUnpublished', publication, this);
      }
    }
  }
}

/** One in-memory room. The test plays the server through the methods below `connect`. */
export class MemoryRoom extends RoomRecords<MemoryRemoteParticipant> implements VoiceRoom {
  readonly publishOptions: TrackPublishOptions[] = [];
  localParticipant: MemoryLocalParticipant;
  connected = false;
  disconnectCalls = 0;
  outputDevice: string | null | undefined = undefined;
  connectedWith: { url: string; token: string } | null = null;

  constructor(
    readonly options: RoomOptions,
    private readonly media: MemoryMedia,
  ) {
    super();
    this.localParticipant = new MemoryLocalParticipant(media.identity, media.name, this);
  }

  protected get localRecord(): MemoryLocalParticipant {
    return this.localParticipant;
  }

  async connect(url: string, token: string): Promise<void> {
    await Promise.resolve();
    const fault = this.media.connectFault?.(url, token);
    if (fault) {
      // As livekit-client does: a failed connect also reports the room disconnected.
      this.events.emit('disconnected', 'connect failed');
      throw fault;
    }
    this.connectedWith = { url, token };
    this.connected = true;
    for (const [identity, name] of this.media.alreadyInRoom) this.addRemote(identity, name, { announce: false });
  }

  async disconnect(): Promise<void> {
    this.disconnectCalls += 1;
    if (!this.connected) return;
    this.drop(null);
  }

  async setOutputDevice(deviceId: string | null): Promise<void> {
    this.outputDevice = deviceId;
  }

  // ---- the server's side ----

  /** Someone joins; with `microphone` they publish it and the engine is told it is subscribed. */
  addRemote(identity: string, name: string | null = null, { announce = true, microphone = true } = {}): MemoryRemoteParticipant {
    const remote = new MemoryRemoteParticipant(identity, name);
    this.remotes.set(identity, remote);
    // As a media server does: the arrival is told with the tracks it already has, then their subscriptions.
    const mic = microphone ? this.publishRemote(identity, 'microphone', false) : null;
    if (announce) {
      this.events.emit('participantConnected', remote);
      if (mic) this.events.emit('trackSubscribed', mic.track!, mic, remote);
    }
    return remote;
  }

  publishRemote(
    identity: string,
    source: TrackSource,
    announce = true,
    displaySurface: string | null = null,
  ): MemoryPublication<MemoryRemoteTrack> {
    const remote = this.remotes.get(identity)!;
    const kind: TrackKind = source === 'screen_share' || source === 'camera' ? 'video' : 'audio';
    const track = new MemoryRemoteTrack(kind, source, displaySurface);
    const publication = new MemoryPublication<MemoryRemoteTrack>(kind, source, track);
    remote.add(publication);
    if (announce) {
      this.events.emit('trackPublished', publication, remote);
      this.events.emit('trackSubscribed', track, publication, remote);
    }
    return publication;
  }

  unpublishRemote(identity: string, source: TrackSource): void {
    const remote = this.remotes.get(identity)!;
    const publication = remote.getTrackPublication(source);
    if (!publication) return;
    remote.publications.delete(publication.trackSid);
    if (publication.track) this.events.emit('trackUnsubscribed', publication.track, publication, remote);
    this.events.emit('trackUnpublished', publication, remote);
  }

  muteRemote(identity: string, muted: boolean): void {
    const remote = this.remotes.get(identity)!;
    this.setMuted(remote, remote.getTrackPublication('microphone')!, muted);
  }

  speakers(identities: string[]): void {
    for (const remote of this.remotes.values()) remote.setSpeaking(identities.includes(remote.identity));
    this.events.emit('activeSpeakersChanged', identities);
  }

  removeRemote(identity: string): void {
    const remote = this.remotes.get(identity);
    if (!remote) return;
    for (const publication of remote.trackPublications) this.unpublishRemote(identity, publication.source);
    this.remotes.delete(identity);
    this.events.emit('participantDisconnected', remote);
  }

  quality(quality: RoomConnectionQuality, identity: string | null = null): void {
    const participant = identity ? this.remotes.get(identity)! : this.localParticipant;
    participant.connectionQuality = quality;
    this.events.emit('connectionQualityChanged', quality, participant);
  }

  /** The room ends: the client left, or the server dropped it. */
  drop(reason: string | null = 'server'): void {
    this.connected = false;
    this.events.emit('disconnected', reason);
    this.dropHandlers();
  }
}

/** The in-memory backend: the rooms it made and the faults a test sets. */
export class MemoryMedia implements VoiceMedia {
  readonly rooms: MemoryRoom[] = [];
  readonly captures: { options: AudioCaptureOptions; track: MemoryLocalTrack }[] = [];
  /** Who is already in the next room when it connects (identity → name). */
  alreadyInRoom = new Map<string, string | null>();
  connectFault: ((url: string, token: string) => Error | null) | null = null;
  captureFault: Error | null = null;
  unavailable: string | null = null;
  /** A backend that fetches something on first use (a test sets it). */
  load?: () => Promise<void>;
  acceptsPageTracks = true;
  constructor(
    readonly identity: string,
    readonly name: string | null = null,
  ) {}
  unavailableReason(): string | null {
    return this.unavailable;
  }
  createRoom(options: RoomOptions): VoiceRoom {
    const room = new MemoryRoom(options, this);
    this.rooms.push(room);
    return room;
  }
  async createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalRoomTrack> {
    await Promise.resolve();
    if (this.captureFault) throw this.captureFault;
    const track = new MemoryLocalTrack('audio', 'microphone', this.acceptsPageTracks ? undefined : null);
    this.captures.push({ options, track });
    return track;
  }
  get room(): MemoryRoom {
    return this.rooms[this.rooms.length - 1];
  }
}
