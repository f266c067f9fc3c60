// A minimal room participant in Node for tests and benchmarks of the media stand-in: it speaks the
// signal protocol with @livekit/protocol, negotiates publisher and subscriber connections with werift,
// publishes a synthetic Opus stream (with the audio level extension) and counts what it receives.
import { randomBytes } from 'node:crypto';
import {
  AddTrackRequest,
  ConnectionQuality,
  LeaveRequest,
  MuteTrackRequest,
  ParticipantInfo,
  ParticipantInfo_State,
  Ping,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  TrackInfo,
  TrackSource,
  TrackType,
  TrickleRequest,
  protoInt64,
  type JoinResponse,
  type LeaveRequest as LeaveMessage,
  type RequestResponse,
} from '@livekit/protocol';
import { MediaStreamTrack, RtpHeader, RtpPacket, serializeAudioLevelIndication, type RTCPeerConnection } from 'werift';
import WebSocket from 'ws';
import { createPeer } from '../../src/media/peer.ts';

const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';

export class MediaProbe {
  join!: JoinResponse;
  /** Latest info of every other participant, by identity. */
  readonly others = new Map<string, ParticipantInfo>();
  /** Participant sids currently reported as speaking. */
  readonly speaking = new Set<string>();
  /** RTP packets received per track sid. */
  readonly received = new Map<string, number>();
  firstPacketAt: number | null = null;
  /** Latest connection quality by participant sid. */
  readonly quality = new Map<string, ConnectionQuality>();
  readonly leaves: LeaveMessage[] = [];
  readonly refusals: RequestResponse[] = [];
  /** Failures while handling the stand-in's messages. */
  readonly errors: Error[] = [];
  closing = false;
  private readonly publisher: RTCPeerConnection = createPeer();
  private readonly subscriber: RTCPeerConnection = createPeer();
  private readonly pending = new Map<string, (info: TrackInfo) => void>();
  private answerWaiter: ((sdp: SessionDescription) => void) | null = null;
  private offerId = 0;
  private midToTrackId: Record<string, string> = {};
  private timers: NodeJS.Timeout[] = [];
  closed: Promise<void>;

  private constructor(private readonly ws: WebSocket) {
    this.closed = new Promise((resolve) => ws.once('close', () => resolve()));
    this.publisher.onIceCandidate.subscribe((c) => c && this.trickle(c.toJSON(), SignalTarget.PUBLISHER));
    this.subscriber.onIceCandidate.subscribe((c) => c && this.trickle(c.toJSON(), SignalTarget.SUBSCRIBER));
    const counted = new WeakSet<object>();
    this.subscriber.onTrack.subscribe((track) => {
      // werift announces a track again on every renegotiation; count its packets once.
      if (counted.has(track)) return;
      counted.add(track);
      const mid = this.subscriber.getTransceivers().find((t) => t.receiver.tracks.includes(track))?.mid ?? '';
      track.onReceiveRtp.subscribe(() => {
        this.firstPacketAt ??= Date.now();
        const sid = this.midToTrackId[mid] ?? mid;
        this.received.set(sid, (this.received.get(sid) ?? 0) + 1);
      });
    });
  }

  /** Opens the signal connection at `/rtc` and waits for the join answer. */
  static async connect(url: string, token: string): Promise<MediaProbe> {
    const ws = new WebSocket(`${url}/rtc?access_token=${encodeURIComponent(token)}&auto_subscribe=1&protocol=16&sdk=js`);
    const probe = new MediaProbe(ws);
    const joined = new Promise<void>((resolve, reject) => {
      ws.once('unexpected-response', (_req, res) => reject(new Error(`refused with ${res.statusCode}`)));
      ws.once('error', reject);
      ws.on('message', (data) => {
        const res = SignalResponse.fromBinary(new Uint8Array(data as Buffer));
        if (res.message.case === 'join') resolve();
        probe.handle(res).catch((err: Error) => {
          // A message that races the probe's own close is of no interest; anything else is kept.
          if (!probe.closing) probe.errors.push(err);
        });
      });
    });
    await joined;
    // As livekit-client does with a publisher-primary server: data channels and a first offer.
    probe.publisher.createDataChannel('_reliable');
    await probe.negotiatePublisher();
    probe.timers.push(
      setInterval(() => probe.send({ case: 'pingReq', value: new Ping({ timestamp: protoInt64.parse(Date.now()) }) }), 5000),
    );
    return probe;
  }

  get sid(): string {
    return this.join.participant!.sid;
  }

  send(message: SignalRequest['message']): void {
    if (this.ws.readyState === WebSocket.OPEN) this.ws.send(new SignalRequest({ message }).toBinary());
  }

  private trickle(candidate: unknown, target: SignalTarget): void {
    this.send({ case: 'trickle', value: new TrickleRequest({ candidateInit: JSON.stringify(candidate), target }) });
  }

  private async handle(res: SignalResponse): Promise<void> {
    const m = res.message;
    switch (m.case) {
      case 'join':
        this.join = m.value;
        for (const p of m.value.otherParticipants) this.others.set(p.identity, p);
        return;
      case 'update':
        for (const p of m.value.participants) {
          if (p.sid === this.join?.participant?.sid) continue;
          if (p.state === ParticipantInfo_State.DISCONNECTED) this.others.delete(p.identity);
          else this.others.set(p.identity, p);
        }
        return;
      case 'trackPublished':
        this.pending.get(m.value.cid)?.(m.value.track!);
        return;
      case 'answer':
        this.answerWaiter?.(m.value);
        return;
      case 'offer': {
        this.midToTrackId = { ...this.midToTrackId, ...m.value.midToTrackId };
        await this.subscriber.setRemoteDescription({ type: 'offer', sdp: m.value.sdp });
        const answer = await this.subscriber.createAnswer();
        await this.subscriber.setLocalDescription(answer);
        this.send({
          case: 'answer',
          value: new SessionDescription({ type: 'answer', sdp: this.subscriber.localDescription!.sdp, id: m.value.id }),
        });
        return;
      }
      case 'trickle': {
        const pc = m.value.target === SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
        await pc.addIceCandidate(JSON.parse(m.value.candidateInit)).catch(() => undefined);
        return;
      }
      case 'speakersChanged':
        for (const s of m.value.speakers) {
          if (s.active) this.speaking.add(s.sid);
          else this.speaking.delete(s.sid);
        }
        return;
      case 'connectionQuality':
        for (const u of m.value.updates) this.quality.set(u.participantSid, u.quality);
        return;
      case 'leave':
        this.leaves.push(m.value);
        return;
      case 'requestResponse':
        this.refusals.push(m.value);
        return;
      default:
    }
  }

  /** Asks to publish a track; resolves with the server's track info (never, when refused). */
  addTrack(source: TrackSource, cid: string): Promise<TrackInfo> {
    return new Promise((resolve) => {
      this.pending.set(cid, resolve);
      const type = source === TrackSource.SCREEN_SHARE || source === TrackSource.CAMERA ? TrackType.VIDEO : TrackType.AUDIO;
      this.send({ case: 'addTrack', value: new AddTrackRequest({ cid, type, source, name: 'probe' }) });
    });
  }

  /**
   * Publishes a synthetic microphone: 20 ms Opus-sized packets at the given audio level (-dBov,
   * 0 loud .. 127 silent), losing every `loseEvery`-th packet on the way (0: none). The stand-in
   * forwards packets without decoding them.
   */
  async publishMicrophone(levelDbov = 20, loseEvery = 0): Promise<TrackInfo> {
    const cid = `probe-${randomBytes(6).toString('hex')}`;
    const info = await this.addTrack(TrackSource.MICROPHONE, cid);
    const track = new MediaStreamTrack({ kind: 'audio' });
    const transceiver = this.publisher.addTransceiver(track, { direction: 'sendonly' });
    (transceiver.sender as { trackId: string }).trackId = cid;
    transceiver.sender.streamIds = ['probe-stream'];
    await this.negotiatePublisher();
    const levelId = transceiver.headerExtensions.find((e) => e.uri === AUDIO_LEVEL_URI)?.id;
    let seq = randomBytes(2).readUInt16BE();
    let ts = randomBytes(4).readUInt32BE();
    const payload = randomBytes(80);
    let sent = 0;
    this.timers.push(
      setInterval(() => {
        seq = (seq + 1) & 0xffff;
        sent += 1;
        if (loseEvery > 0 && sent % loseEvery === 0) seq = (seq + 1) & 0xffff;
        ts = (ts + 960) >>> 0;
        const header = new RtpHeader({
          payloadType: 111,
          sequenceNumber: seq,
          timestamp: ts,
          extensions: levelId ? [{ id: levelId, payload: serializeAudioLevelIndication(levelDbov) }] : [],
        });
        track.writeRtp(new RtpPacket(header, payload));
      }, 20),
    );
    return info;
  }

  private async negotiatePublisher(): Promise<void> {
    const offer = await this.publisher.createOffer();
    await this.publisher.setLocalDescription(offer);
    const answered = new Promise<SessionDescription>((resolve) => (this.answerWaiter = resolve));
    this.offerId += 1;
    this.send({
      case: 'offer',
      value: new SessionDescription({ type: 'offer', sdp: this.publisher.localDescription!.sdp, id: this.offerId }),
    });
    await this.publisher.setRemoteDescription({ type: 'answer', sdp: (await answered).sdp });
  }

  mute(trackSid: string, muted: boolean): void {
    this.send({ case: 'mute', value: new MuteTrackRequest({ sid: trackSid, muted }) });
  }

  /** Sends the leave request and waits for the server to close the connection. */
  async leave(): Promise<void> {
    this.send({ case: 'leave', value: new LeaveRequest({}) });
    await Promise.race([this.closed, new Promise((r) => setTimeout(r, 2000))]);
    await this.close();
  }

  async close(): Promise<void> {
    this.closing = true;
    for (const t of this.timers) clearInterval(t);
    this.ws.close();
    await Promise.all([this.publisher.close(), this.subscriber.close()]).catch(() => undefined);
  }

  totalReceived(): number {
    let n = 0;
    for (const v of this.received.values()) n += v;
    return n;
  }
}
