// An in-memory media backend that follows the room interface (../room/room.ts), for tests of the voice
// engine: the test plays the media server (remote people arrive, publish, speak, leave; the server drops the
// room) and reads what the engine did to the room (publications, microphone state, playback, volumes).
import type {
  AudioCaptureOptions,
  AudioPlayback,
  LocalRoomParticipant,
  LocalRoomTrack,
  ParticipantEvents,
  PushToTalkKey,
  RemoteRoomParticipant,
  RemoteRoomTrack,
  RoomConnectionQuality,
  RoomEvents,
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

type Handler = (...args: never[]) => void;

class Emitter<Events> {
  private readonly handlers = new Map<keyof Events, Set<Handler>>();
  on<E extends keyof Events>(event: E, handler: Events[E]): () => void {
    const set = this.handlers.get(event) ?? new Set();
    this.handlers.set(event, set);
    set.add(handler as Handler);
    return () => void set.delete(handler as Handler);
  }
  emit<E extends keyof Events>(event: E, ...args: Events[E] extends (...a: infer A) => void ? A : never): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) (handler as (...a: unknown[]) => void)(...args);
  }
  clear(): void {
    this.handlers.clear();
  }
  count(): number {
    let n = 0;
    for (const set of this.handlers.values()) n += set.size;
    return n;
  }
}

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

export class MemoryPublication<T extends RoomTrack = RoomTrack> implements RoomPublication<T> {
  readonly trackSid = `TR_${++nextId}`;
  isMuted = false;
  constructor(
    readonly kind: TrackKind,
    readonly source: TrackSource,
    public track: T | null,
  ) {}
}

abstract class MemoryParticipant<T extends RoomTrack> {
  isSpeaking = false;
  connectionQuality: RoomConnectionQuality = 'excellent';
  readonly publications: MemoryPublication<T>[] = [];
  readonly events = new Emitter<ParticipantEvents>();
  constructor(
    readonly identity: string,
    readonly name: string | null,
  ) {}
  get trackPublications(): readonly RoomPublication<T>[] {
    return this.publications;
  }
  getTrackPublication(source: TrackSource): RoomPublication<T> | null {
    return this.publications.find((p) => p.source === source) ?? null;
  }
  get isMicrophoneEnabled(): boolean {
    const mic = this.getTrackPublication('microphone');
    return !!mic && !mic.isMuted;
  }
  get isScreenShareEnabled(): boolean {
    return !!this.getTrackPublication('screen_share');
  }
  on<E extends keyof ParticipantEvents>(event: E, handler: ParticipantEvents[E]): () => void {
    return this.events.on(event, handler);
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
    this.publications.push(publication);
    this.room.publishOptions.push(options);
    this.room.events.emit('localTrackPublished', publication, this);
    return publication;
  }
  async unpublishTrack(track: LocalRoomTrack, stopOnUnpublish: boolean): Promise<void> {
    const index = this.publications.findIndex((p) => p.track === track);
    if (index < 0) return;
    const [publication] = this.publications.splice(index, 1);
    if (stopOnUnpublish) track.stop();
    this.room.events.emit('localTrackUnpublished', publication, this);
  }
  setPushToTalk(key: PushToTalkKey | null): void {
    if (JSON.stringify(key) !== JSON.stringify(this.pushToTalkKeys.at(-1) ?? null)) this.pushToTalkKeys.push(key);
  }
  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    this.microphoneCalls.push(enabled);
    if (this.holdMicrophone) await this.holdMicrophone;
    const mic = this.publications.find((p) => p.source === 'microphone');
    if (mic) mic.isMuted = !enabled;
  }
  async setScreenShareEnabled(enabled: boolean, capture?: ScreenShareCaptureOptions, publish?: TrackPublishOptions): Promise<void> {
    await Promise.resolve();
    if (enabled) {
      if (this.failScreenShare) throw this.failScreenShare;
      this.lastScreenShare = { capture, publish };
      const video = new MemoryPublication<LocalRoomTrack>('video', 'screen_share', new MemoryLocalTrack('video', 'screen_share'));
      this.publications.push(video);
      this.room.events.emit('localTrackPublished', video, this);
    } else {
      for (const publication of this.publications.filter((p) => p.source.startsWith('screen_share'))) {
        this.publications.splice(this.publications.indexOf(publication), 1);
        publication.track?.stop();
        this.room.events.emit('localTrackUnpublished', publication, this);
      }
    }
  }
}

/** One in-memory room. The test plays the server through the methods below `connect`. */
export class MemoryRoom implements VoiceRoom {
  readonly events = new Emitter<RoomEvents>();
  readonly remotes = new Map<string, MemoryRemoteParticipant>();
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
    this.localParticipant = new MemoryLocalParticipant(media.identity, media.name, this);
  }

  get remoteParticipants(): readonly RemoteRoomParticipant[] {
    return [...this.remotes.values()];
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

  on<E extends keyof RoomEvents>(event: E, handler: RoomEvents[E]): () => void {
    return this.events.on(event, handler);
  }

  /** Handlers the engine has on the room and its participants. */
  listenerCount(): number {
    let n = this.events.count() + this.localParticipant.events.count();
    for (const remote of this.remotes.values()) n += remote.events.count();
    return n;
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
    remote.publications.push(publication);
    if (announce) {
      this.events.emit('trackPublished', publication, remote);
      this.events.emit('trackSubscribed', track, publication, remote);
    }
    return publication;
  }

  unpublishRemote(identity: string, source: TrackSource): void {
    const remote = this.remotes.get(identity)!;
    const publication = remote.publications.find((p) => p.source === source);
    if (!publication) return;
    remote.publications.splice(remote.publications.indexOf(publication), 1);
    if (publication.track) this.events.emit('trackUnsubscribed', publication.track, publication, remote);
    this.events.emit('trackUnpublished', publication, remote);
  }

  muteRemote(identity: string, muted: boolean): void {
    const remote = this.remotes.get(identity)!;
    const publication = remote.publications.find((p) => p.source === 'microphone')!;
    publication.isMuted = muted;
    this.events.emit(muted ? 'trackMuted' : 'trackUnmuted', publication, remote);
    remote.events.emit(muted ? 'trackMuted' : 'trackUnmuted', publication);
  }

  speakers(identities: string[]): void {
    for (const remote of this.remotes.values()) {
      const speaking = identities.includes(remote.identity);
      if (remote.isSpeaking !== speaking) {
        remote.isSpeaking = speaking;
        remote.events.emit('speakingChanged', speaking);
      }
    }
    this.events.emit('activeSpeakersChanged', identities);
  }

  removeRemote(identity: string): void {
    const remote = this.remotes.get(identity);
    if (!remote) return;
    for (const publication of [...remote.publications]) this.unpublishRemote(identity, publication.source);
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
    this.events.clear();
    this.localParticipant.events.clear();
    for (const remote of this.remotes.values()) remote.events.clear();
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
