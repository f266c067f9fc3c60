// The common head of the room backends that keep their own records of the room (the desktop host's adapter,
// hostRoom.ts, and the in-memory test room, testing/memoryRoom.ts): an event emitter, the participant record
// with its publications, and the room's side of those records (remote participants by identity, a mute or a
// speaking change told to the participant's and the room's handlers, every handler dropped when the room
// ends). livekitRoom.ts has none of this: livekit-client keeps the records there.
import type {
  LocalRoomTrack,
  ParticipantEvents,
  RemoteRoomParticipant,
  RemoteRoomTrack,
  RoomConnectionQuality,
  RoomEvents,
  RoomParticipant,
  RoomPublication,
  RoomTrack,
  TrackKind,
  TrackSource,
} from './room';

type Handler = (...args: never[]) => void;
/** The arguments of an event handler type. */
export type EventArguments<F> = F extends (...a: infer A) => void ? A : never;

/** What is done with a handler that throws; without one, the error reaches the code that emitted. */
export type HandlerFailed = (error: unknown) => void;

export class Emitter<Events> {
  private readonly handlers = new Map<keyof Events, Set<Handler>>();

  /** With `handlerFailed`, a throwing handler is reported there and the handlers after it still run. */
  constructor(private readonly handlerFailed?: HandlerFailed) {}

  on<E extends keyof Events>(event: E, handler: Events[E]): () => void {
    const set = this.handlers.get(event) ?? new Set();
    this.handlers.set(event, set);
    set.add(handler as Handler);
    return () => void set.delete(handler as Handler);
  }

  emit<E extends keyof Events>(event: E, ...args: EventArguments<Events[E]>): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) {
      if (!this.handlerFailed) {
        (handler as (...a: unknown[]) => void)(...args);
        continue;
      }
      try {
        (handler as (...a: unknown[]) => void)(...args);
      } catch (error) {
        this.handlerFailed(error);
      }
    }
  }

  clear(): void {
    this.handlers.clear();
  }

  /** How many handlers are on. */
  count(): number {
    let n = 0;
    for (const set of this.handlers.values()) n += set.size;
    return n;
  }
}

export class Publication<T extends RoomTrack = RoomTrack> implements RoomPublication<T> {
  constructor(
    readonly trackSid: string,
    readonly kind: TrackKind,
    readonly source: TrackSource,
    public isMuted: boolean,
    public track: T | null,
  ) {}
}

/** A participant's record: its state and publications (by track sid, in the order they came). */
export abstract class ParticipantRecord<T extends RoomTrack> {
  readonly events: Emitter<ParticipantEvents>;
  isSpeaking = false;
  connectionQuality: RoomConnectionQuality = 'unknown';
  readonly publications = new Map<string, Publication<T>>();

  constructor(
    readonly identity: string,
    public name: string | null = null,
    handlerFailed?: HandlerFailed,
  ) {
    this.events = new Emitter<ParticipantEvents>(handlerFailed);
  }

  get isMicrophoneEnabled(): boolean {
    const mic = this.getTrackPublication('microphone');
    return !!mic && !mic.isMuted;
  }

  get isScreenShareEnabled(): boolean {
    return !!this.getTrackPublication('screen_share');
  }

  get trackPublications(): readonly Publication<T>[] {
    return [...this.publications.values()];
  }

  getTrackPublication(source: TrackSource): Publication<T> | null {
    for (const publication of this.publications.values()) if (publication.source === source) return publication;
    return null;
  }

  /** The publication carrying that track, or null. */
  publicationOf(track: RoomTrack): Publication<T> | null {
    for (const publication of this.publications.values()) if (publication.track === track) return publication;
    return null;
  }

  on<E extends keyof ParticipantEvents>(event: E, handler: ParticipantEvents[E]): () => void {
    return this.events.on(event, handler);
  }

  /** Sets whether the participant speaks; its handlers hear of a change. */
  setSpeaking(speaking: boolean): void {
    if (this.isSpeaking === speaking) return;
    this.isSpeaking = speaking;
    this.events.emit('speakingChanged', speaking);
  }
}

type RemoteRecord = ParticipantRecord<RemoteRoomTrack> & RemoteRoomParticipant;

/** The room's side of the records: events, remote participants by identity, the local one where there is one. */
export abstract class RoomRecords<R extends RemoteRecord> {
  protected readonly events: Emitter<RoomEvents>;
  readonly remotes = new Map<string, R>();

  constructor(handlerFailed?: HandlerFailed) {
    this.events = new Emitter<RoomEvents>(handlerFailed);
  }

  /** The own participant's record, once there is one. */
  protected abstract get localRecord(): ParticipantRecord<LocalRoomTrack> | null;

  get remoteParticipants(): readonly RemoteRoomParticipant[] {
    return [...this.remotes.values()];
  }

  on<E extends keyof RoomEvents>(event: E, handler: RoomEvents[E]): () => void {
    return this.events.on(event, handler);
  }

  emit<E extends keyof RoomEvents>(event: E, ...args: EventArguments<RoomEvents[E]>): void {
    this.events.emit(event, ...args);
  }

  /** Sets a publication's mute state; the participant's and the room's handlers hear of a change. */
  setMuted(participant: RoomParticipant, publication: Publication<RoomTrack>, muted: boolean): void {
    if (publication.isMuted === muted) return;
    publication.isMuted = muted;
    const event = muted ? 'trackMuted' : 'trackUnmuted';
    (participant as unknown as ParticipantRecord<RoomTrack>).events.emit(event, publication);
    this.emit(event, publication, participant);
  }

  /** Handlers on the room and on its participants. */
  listenerCount(): number {
    let n = this.events.count() + (this.localRecord?.events.count() ?? 0);
    for (const remote of this.remotes.values()) n += remote.events.count();
    return n;
  }

  /** Drops every handler of the room and its participants (the room has ended). */
  protected dropHandlers(): void {
    this.events.clear();
    this.localRecord?.events.clear();
    for (const remote of this.remotes.values()) remote.events.clear();
  }
}
