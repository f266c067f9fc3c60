import { TrackInfo, TrackSource, TrackType } from '@livekit/protocol';
import {
  RtpHeader,
  RtpPacket,
  Vp8RtpPayload,
  type MediaStreamTrack,
  type RTCRtpReceiver,
  type RTCRtpSender,
  type RTCRtpTransceiver,
} from 'werift';

/** Simulcast layers from the lowest to the highest. */
const LAYER_ORDER = ['q', 'h', 'f'];
/** A layer that sent nothing for this long counts as stopped. */
const LAYER_STALE_MS = 1000;
/** Keyframe requests towards a publisher are spaced at least this far apart. */
const PLI_SPACING_MS = 300;
/** Audio below this level (in -dBov, 127 = silence) counts as voice. */
const VOICE_LEVEL_DBOV = 50;
/** A speaker stays active this long after the last loud moment. */
const SPEAKING_HOLD_MS = 600;

interface Layer {
  rid: string;
  ssrc: number | undefined;
  lastPacketAt: number;
  /** Highest sequence number seen, for the loss count. */
  maxSeq: number | null;
}

/**
 * One track as it arrives from its publisher: every packet of the forwarded layer goes to each
 * subscriber's down track unchanged (no mixing, no transcoding). A simulcast video track forwards
 * one layer, the highest that is flowing; a switch waits for a keyframe of the new layer.
 */
export class PublishedTrack {
  readonly downTracks = new Set<DownTrack>();
  private readonly layers = new Map<string, Layer>();
  private forwarded: string | null = null;
  private switchTo: string | null = null;
  private lastPliAt = 0;
  private receiver: RTCRtpReceiver | null = null;
  private readonly attached = new WeakSet<MediaStreamTrack>();
  private readonly detach: (() => void)[] = [];
  /** Audio level bookkeeping for active speaker detection. */
  private levelSum = 0;
  private levelCount = 0;
  private lastLoudAt = 0;
  packetsReceived = 0;
  /** Packets the sequence numbers promised and packets that came, since the last `takeLoss`. */
  private expected = 0;
  private arrived = 0;

  constructor(
    readonly info: TrackInfo,
    readonly ownerSid: string,
    readonly cid: string,
    public mid: string,
  ) {}

  get sid(): string {
    return this.info.sid;
  }

  get kind(): 'audio' | 'video' {
    return this.info.type === TrackType.VIDEO ? 'video' : 'audio';
  }

  get isMicrophone(): boolean {
    return this.info.source === TrackSource.MICROPHONE;
  }

  /** Binds one incoming stream (one simulcast layer, or the only one) of the publisher's transceiver. */
  attach(track: MediaStreamTrack, transceiver: RTCRtpTransceiver): void {
    if (this.attached.has(track)) return;
    this.attached.add(track);
    this.receiver = transceiver.receiver;
    const rid = track.rid ?? '';
    const layer: Layer = { rid, ssrc: track.ssrc, lastPacketAt: 0, maxSeq: null };
    this.layers.set(rid, layer);
    const { unSubscribe } = track.onReceiveRtp.subscribe((rtp, extensions) => this.receive(layer, rtp, extensions));
    this.detach.push(unSubscribe);
  }

  private receive(layer: Layer, rtp: RtpPacket, extensions?: Record<string, unknown>): void {
    const now = Date.now();
    layer.ssrc = rtp.header.ssrc;
    layer.lastPacketAt = now;
    this.packetsReceived += 1;
    this.countArrival(layer, rtp.header.sequenceNumber);
    if (this.kind === 'audio') {
      const level = extensions?.['urn:ietf:params:rtp-hdrext:ssrc-audio-level'] as { level: number } | undefined;
      if (level) this.noteLevel(level.level, now);
    } else {
      this.chooseLayer(now);
      if (layer.rid === this.switchTo && isKeyframe(rtp)) {
        this.forwarded = layer.rid;
        this.switchTo = null;
        for (const down of this.downTracks) down.sourceChanged();
      }
    }
    if (this.kind === 'video' && layer.rid !== this.forwarded) return;
    for (const down of this.downTracks) down.write(rtp);
  }

  /** Picks the layer to forward: the highest one that is flowing. */
  private chooseLayer(now: number): void {
    const flowing = [...this.layers.values()].filter((l) => now - l.lastPacketAt < LAYER_STALE_MS);
    if (flowing.length === 0) return;
    flowing.sort((a, b) => LAYER_ORDER.indexOf(a.rid) - LAYER_ORDER.indexOf(b.rid));
    const best = flowing[flowing.length - 1].rid;
    if (this.forwarded === null) {
      // The very first layer is taken as it comes; the down tracks ask for a keyframe when they connect.
      this.forwarded = best;
      return;
    }
    if (best !== this.forwarded && this.switchTo !== best) {
      this.switchTo = best;
      this.requestKeyframe(true);
    } else if (best === this.forwarded && this.switchTo) {
      this.switchTo = null;
    }
  }

  /** Asks the publisher for a keyframe of the forwarded layer (or of the layer being switched to). */
  requestKeyframe(force = false): void {
    if (this.kind !== 'video' || !this.receiver) return;
    const now = Date.now();
    if (!force && now - this.lastPliAt < PLI_SPACING_MS) return;
    this.lastPliAt = now;
    const ssrc = this.layers.get(this.switchTo ?? this.forwarded ?? '')?.ssrc;
    if (ssrc !== undefined) this.receiver.sendRtcpPLI(ssrc).catch(() => undefined);
  }

  private countArrival(layer: Layer, seq: number): void {
    this.arrived += 1;
    if (layer.maxSeq === null) {
      layer.maxSeq = seq;
      this.expected += 1;
      return;
    }
    const ahead = (seq - layer.maxSeq) & 0xffff;
    if (ahead > 0 && ahead < 0x8000) {
      this.expected += ahead;
      layer.maxSeq = seq;
    }
  }

  /** Packets expected and packets arrived since the last call. */
  takeLoss(): { expected: number; arrived: number } {
    const out = { expected: this.expected, arrived: this.arrived };
    this.expected = 0;
    this.arrived = 0;
    return out;
  }

  private noteLevel(dBov: number, now: number): void {
    this.levelSum += Math.pow(10, -dBov / 20);
    this.levelCount += 1;
    if (dBov <= VOICE_LEVEL_DBOV) this.lastLoudAt = now;
  }

  /** Speaking state since the last call: active flag and mean linear level (0..1). */
  takeSpeech(now: number): { active: boolean; level: number } {
    const level = this.levelCount > 0 ? this.levelSum / this.levelCount : 0;
    this.levelSum = 0;
    this.levelCount = 0;
    const active = !this.info.muted && this.lastLoudAt > 0 && now - this.lastLoudAt < SPEAKING_HOLD_MS;
    return { active, level: active ? Math.min(1, level) : 0 };
  }

  close(): void {
    for (const unSubscribe of this.detach.splice(0)) unSubscribe();
    for (const down of [...this.downTracks]) down.close();
  }
}

/**
 * One published track on its way to one subscriber: a send-only transceiver on the subscriber's
 * connection. Sequence numbers and timestamps stay continuous across simulcast layer switches.
 */
export class DownTrack {
  paused = false;
  /** The publisher was told that this subscriber receives the track. */
  announced = false;
  private seqOffset = 0;
  private tsOffset = 0;
  private lastSeq: number | null = null;
  private lastTs: number | null = null;
  private resync = false;
  private closed = false;
  packetsSent = 0;

  constructor(
    readonly source: PublishedTrack,
    readonly transceiver: RTCRtpTransceiver,
  ) {
    source.downTracks.add(this);
    this.sender.onPictureLossIndication.subscribe(() => source.requestKeyframe());
  }

  get sender(): RTCRtpSender {
    return this.transceiver.sender;
  }

  sourceChanged(): void {
    this.resync = true;
  }

  write(rtp: RtpPacket): void {
    if (this.paused || this.closed) return;
    const h = rtp.header;
    if (this.resync && this.lastSeq !== null && this.lastTs !== null) {
      this.seqOffset = (this.lastSeq + 1 - h.sequenceNumber) & 0xffff;
      this.tsOffset = (this.lastTs + 3000 - h.timestamp) >>> 0;
    }
    this.resync = false;
    const header = new RtpHeader({
      marker: h.marker,
      payloadType: h.payloadType,
      sequenceNumber: (h.sequenceNumber + this.seqOffset) & 0xffff,
      timestamp: (h.timestamp + this.tsOffset) >>> 0,
      ssrc: h.ssrc,
      padding: false,
      extensions: [],
    });
    this.lastSeq = header.sequenceNumber;
    this.lastTs = header.timestamp;
    this.packetsSent += 1;
    this.sender.sendRtp(new RtpPacket(header, rtp.payload)).catch(() => undefined);
  }

  close(): void {
    this.closed = true;
    this.source.downTracks.delete(this);
  }
}

function isKeyframe(rtp: RtpPacket): boolean {
  try {
    return Vp8RtpPayload.deSerialize(rtp.payload).isKeyframe;
  } catch {
    return false;
  }
}
