import {
  ConnectionQuality,
  ConnectionQualityInfo,
  ConnectionQualityUpdate,
  DisconnectReason,
  ParticipantInfo_State,
  ParticipantUpdate,
  Room as RoomInfo,
  SpeakerInfo,
  SpeakersChanged,
  TrackSubscribed,
  protoInt64,
} from '@livekit/protocol';
import type { PublishedTrack } from './forward.ts';
import { sid, type Participant } from './participant.ts';

/** How often active speakers are worked out from the audio levels. */
const SPEAKER_TICK_MS = 250;
/** Levels of speakers who stay active are re-sent this often. */
const SPEAKER_LEVEL_REFRESH_MS = 1000;
/** Connection quality is worked out this often, from the loss on what each participant publishes. */
const QUALITY_TICK_MS = 2000;
/** A participant silent on the signal connection for this long counts as lost. */
const SIGNAL_LOST_MS = 11_000;

const SCORES = {
  [ConnectionQuality.EXCELLENT]: 4.5,
  [ConnectionQuality.GOOD]: 3.5,
  [ConnectionQuality.POOR]: 2,
  [ConnectionQuality.LOST]: 0,
};
const qualityInfo = (participantSid: string, quality: ConnectionQuality) =>
  new ConnectionQualityInfo({ participantSid, quality, score: SCORES[quality] });

/** Quality from the share of packets lost on the way to the stand-in (and signal liveness). */
export function qualityOf(expected: number, arrived: number, sinceLastSignalMs: number): ConnectionQuality {
  if (sinceLastSignalMs > SIGNAL_LOST_MS) return ConnectionQuality.LOST;
  const loss = expected > 0 ? Math.max(0, 1 - arrived / expected) : 0;
  if (loss < 0.02) return ConnectionQuality.EXCELLENT;
  if (loss < 0.08) return ConnectionQuality.GOOD;
  return ConnectionQuality.POOR;
}

export interface RoomEvents {
  /** The identity has no participant left in the room (left, dropped or removed). */
  left(room: string, identity: string): void;
  log(line: string): void;
}

/** One room: everyone in it receives every track the others publish. */
export class MediaRoom {
  readonly sid = sid('RM');
  readonly createdAt = Date.now();
  readonly participants = new Map<string, Participant>();
  private speaking = new Map<string, number>();
  private lastLevelsSentAt = 0;
  private readonly timer: NodeJS.Timeout;
  private readonly qualityTimer: NodeJS.Timeout;
  private readonly qualities = new Map<string, ConnectionQuality>();

  constructor(
    readonly name: string,
    private readonly events: RoomEvents,
    private readonly onEmpty: (room: MediaRoom) => void,
  ) {
    this.timer = setInterval(() => this.tickSpeakers(), SPEAKER_TICK_MS);
    this.timer.unref();
    this.qualityTimer = setInterval(() => this.tickQuality(), QUALITY_TICK_MS);
    this.qualityTimer.unref();
  }

  info(): RoomInfo {
    return new RoomInfo({
      sid: this.sid,
      name: this.name,
      emptyTimeout: 300,
      departureTimeout: 20,
      creationTime: protoInt64.parse(Math.floor(this.createdAt / 1000)),
      creationTimeMs: protoInt64.parse(this.createdAt),
      numParticipants: this.participants.size,
      numPublishers: [...this.participants.values()].filter((p) => p.published.size > 0).length,
    });
  }

  others(p: Participant): Participant[] {
    return [...this.participants.values()].filter((o) => o !== p);
  }

  /** Takes a participant in; one with the same identity already here is replaced. */
  add(p: Participant): void {
    const previous = this.participants.get(p.identity);
    if (previous) this.remove(previous, DisconnectReason.DUPLICATE_IDENTITY, { tellClient: true, replaced: true, keepRoom: true });
    this.participants.set(p.identity, p);
    this.events.log(`${p.label()}: joined (${this.participants.size} in the room)`);
  }

  /** After the join answer went out: announce the newcomer. */
  admitted(p: Participant): void {
    this.broadcastUpdate(p);
    if (this.qualities.size > 0) {
      const updates = [...this.qualities].map(([pSid, quality]) => qualityInfo(pSid, quality));
      p.send({ case: 'connectionQuality', value: new ConnectionQualityUpdate({ updates }) });
    }
  }

  /**
   * The newcomer's client has set up its connections (its first offer arrived): hand it everyone's
   * tracks. An offer sent before that would be dropped by the client.
   */
  ready(p: Participant): void {
    for (const other of this.others(p)) for (const track of other.published.values()) p.subscribe(track);
  }

  remove(p: Participant, reason: DisconnectReason, options: { tellClient?: boolean; replaced?: boolean; keepRoom?: boolean } = {}): void {
    if (this.participants.get(p.identity) !== p) {
      p.close(reason, options.tellClient ?? false);
      return;
    }
    this.participants.delete(p.identity);
    const leavingTracks = [...p.published.keys()];
    p.close(reason, options.tellClient ?? false);
    for (const other of this.participants.values()) {
      for (const trackSid of leavingTracks) other.unsubscribe(trackSid);
    }
    p.version += 1;
    const gone = p.info(ParticipantInfo_State.DISCONNECTED);
    gone.disconnectReason = reason;
    this.sendToAll(new ParticipantUpdate({ participants: [gone] }));
    this.speaking.delete(p.sid);
    if (!options.replaced) this.events.left(this.name, p.identity);
    this.qualities.delete(p.sid);
    if (this.participants.size === 0 && !options.keepRoom) {
      clearInterval(this.timer);
      clearInterval(this.qualityTimer);
      this.onEmpty(this);
    }
  }

  broadcastUpdate(p: Participant): void {
    this.sendToAll(new ParticipantUpdate({ participants: [p.info()] }));
  }

  private sendToAll(update: ParticipantUpdate): void {
    for (const other of this.participants.values()) other.send({ case: 'update', value: update });
  }

  /** The publisher's set of tracks changed: everyone else subscribes to the new ones. */
  publicationsChanged(publisher: Participant): void {
    for (const other of this.others(publisher)) {
      for (const track of publisher.published.values()) other.subscribe(track);
      for (const trackSid of [...other.downTracks.keys()]) {
        const down = other.downTracks.get(trackSid)!;
        if (down.source.ownerSid === publisher.sid && !publisher.published.has(trackSid)) other.unsubscribe(trackSid);
      }
    }
  }

  subscribeTo(subscriber: Participant, trackSid: string): void {
    for (const other of this.others(subscriber)) {
      const track = other.published.get(trackSid);
      if (track) subscriber.subscribe(track);
    }
  }

  /** A subscriber's connection now carries the track: its publisher hears that someone listens. */
  trackSubscribed(track: PublishedTrack): void {
    const owner = [...this.participants.values()].find((p) => p.sid === track.ownerSid);
    owner?.send({ case: 'trackSubscribed', value: new TrackSubscribed({ trackSid: track.sid }) });
  }

  private tickSpeakers(): void {
    const now = Date.now();
    const current = new Map<string, number>();
    for (const p of this.participants.values()) {
      let level = 0;
      for (const track of p.published.values()) {
        if (!track.isMicrophone) continue;
        const speech = track.takeSpeech(now);
        if (speech.active) level = Math.max(level, speech.level, 0.0001);
      }
      if (level > 0) current.set(p.sid, level);
    }
    const changes: SpeakerInfo[] = [];
    for (const [pSid, level] of current) if (!this.speaking.has(pSid)) changes.push(new SpeakerInfo({ sid: pSid, level, active: true }));
    for (const pSid of this.speaking.keys()) if (!current.has(pSid)) changes.push(new SpeakerInfo({ sid: pSid, level: 0, active: false }));
    const refresh = current.size > 0 && now - this.lastLevelsSentAt >= SPEAKER_LEVEL_REFRESH_MS;
    this.speaking = current;
    if (changes.length === 0 && !refresh) return;
    if (refresh) {
      for (const [pSid, level] of current) {
        if (!changes.some((c) => c.sid === pSid)) changes.push(new SpeakerInfo({ sid: pSid, level, active: true }));
      }
    }
    this.lastLevelsSentAt = now;
    const message = new SpeakersChanged({ speakers: changes });
    for (const p of this.participants.values()) p.send({ case: 'speakersChanged', value: message });
  }

  /** Tells everyone about the participants whose connection quality changed. */
  private tickQuality(): void {
    const now = Date.now();
    const updates: ConnectionQualityInfo[] = [];
    for (const p of this.participants.values()) {
      let expected = 0;
      let arrived = 0;
      for (const track of p.published.values()) {
        const loss = track.takeLoss();
        expected += loss.expected;
        arrived += loss.arrived;
      }
      const quality = qualityOf(expected, arrived, now - p.lastSeen);
      if (this.qualities.get(p.sid) === quality) continue;
      this.qualities.set(p.sid, quality);
      updates.push(qualityInfo(p.sid, quality));
    }
    if (updates.length === 0) return;
    const message = new ConnectionQualityUpdate({ updates });
    for (const p of this.participants.values()) p.send({ case: 'connectionQuality', value: message });
  }

  close(): void {
    clearInterval(this.timer);
    clearInterval(this.qualityTimer);
    for (const p of [...this.participants.values()]) this.remove(p, DisconnectReason.ROOM_DELETED, { tellClient: true, replaced: true });
  }
}
