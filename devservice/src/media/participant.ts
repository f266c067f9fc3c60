import { randomBytes } from 'node:crypto';
import {
  AddTrackRequest,
  DisconnectReason,
  LeaveRequest,
  LeaveRequest_Action,
  ParticipantInfo,
  ParticipantInfo_State,
  ParticipantPermission,
  Pong,
  RequestResponse,
  RequestResponse_Reason,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  TrackInfo,
  TrackPublishedResponse,
  TrackSource,
  TrackType,
  TrickleRequest,
  protoInt64,
} from '@livekit/protocol';
import type { MediaStreamTrack, RTCPeerConnection, RTCRtpTransceiver } from 'werift';
import type { WebSocket } from 'ws';
import { DownTrack, PublishedTrack } from './forward.ts';
import { createPeer, keepInactiveSections } from './peer.ts';
import {
  candidateAddress,
  isLoopbackAddress,
  isSending,
  keepBundledSections,
  keepLoopbackCandidates,
  unreachableCandidate,
  unreachableCandidates,
  withoutCandidates,
  keepOfferedSections,
  mediaSections,
} from './sdp.ts';
import type { RoomGrant } from './tokens.ts';

export type SignalMessage = NonNullable<SignalResponse['message']>;

export const sid = (prefix: string) => `${prefix}_${randomBytes(9).toString('base64url')}`;

const SOURCE_NAMES: Record<number, string> = {
  [TrackSource.CAMERA]: 'camera',
  [TrackSource.MICROPHONE]: 'microphone',
  [TrackSource.SCREEN_SHARE]: 'screen_share',
  [TrackSource.SCREEN_SHARE_AUDIO]: 'screen_share_audio',
};

/** Requests that are understood but deliberately not acted on, with what the log says about them. */
const IGNORED: Record<string, string> = {
  syncState: 'session resume is not supported; the client rejoins instead',
  updateLayers: 'one simulcast layer is forwarded; layer announcements are ignored',
  updateMetadata: 'participant metadata and names come from the token only',
  simulate: 'scenario simulation is not supported',
  updateVideoTrack: 'video track dimensions are not tracked',
};

/** What a participant asks of the room it is in (the room itself is room.ts, which builds on participants). */
export interface ParticipantRoom {
  readonly name: string;
  ready(p: Participant): void;
  remove(p: Participant, reason: DisconnectReason, options?: { tellClient?: boolean; replaced?: boolean; keepRoom?: boolean }): void;
  broadcastUpdate(p: Participant): void;
  publicationsChanged(publisher: Participant): void;
  subscribeTo(subscriber: Participant, trackSid: string): void;
  trackSubscribed(track: PublishedTrack): void;
}

/**
 * One person in a room: the signal connection, a publisher connection that receives their tracks
 * and a subscriber connection that carries everyone else's.
 */
export class Participant {
  readonly sid = sid('PA');
  readonly joinedAt = Date.now();
  state = ParticipantInfo_State.JOINED;
  version = 1;
  readonly published = new Map<string, PublishedTrack>();
  readonly downTracks = new Map<string, DownTrack>();
  lastSeen = Date.now();
  closed = false;
  private readonly pendingTracks = new Map<string, TrackInfo>();
  private readonly publisher: RTCPeerConnection = createPeer();
  private readonly subscriber: RTCPeerConnection = createPeer();
  private publisherQueue: Promise<unknown> = Promise.resolve();
  private subscriberOfferId = 0;
  private awaitingAnswer = false;
  private offerAgain = false;
  private readonly noted = new Set<string>();
  /** The client set up its peer connections: offers to it are no longer dropped. */
  private ready = false;
  private answerTimer: NodeJS.Timeout | null = null;
  /**
   * For the clients' failure paths: the candidates this participant is told point where nothing answers, and
   * its own are ignored, so that its connections never come up.
   */
  iceBlocked = false;

  constructor(
    readonly room: ParticipantRoom,
    readonly grant: RoomGrant,
    private readonly ws: WebSocket,
    private readonly log: (line: string) => void,
  ) {
    this.publisher.onIceCandidate.subscribe((c) => c && this.sendCandidate(c.toJSON(), SignalTarget.PUBLISHER));
    this.subscriber.onIceCandidate.subscribe((c) => c && this.sendCandidate(c.toJSON(), SignalTarget.SUBSCRIBER));
    this.publisher.onTrack.subscribe((track) => {
      const transceiver = this.publisher.getTransceivers().find((t) => t.receiver.tracks.includes(track));
      if (transceiver) this.bindIncoming(track, transceiver);
    });
    this.publisher.onDataChannel.subscribe((channel) => {
      channel.onMessage.subscribe(() => this.noteOnce('data', 'data packets are not relayed to other participants'));
    });
    this.publisher.connectionStateChange.subscribe((state) => {
      if (state === 'connected' && this.state !== ParticipantInfo_State.ACTIVE) {
        this.state = ParticipantInfo_State.ACTIVE;
        this.changed();
      }
    });
    this.subscriber.connectionStateChange.subscribe((state) => {
      if (state === 'connected') for (const down of this.downTracks.values()) down.source.requestKeyframe(true);
    });
  }

  get identity(): string {
    return this.grant.identity;
  }

  info(state = this.state): ParticipantInfo {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.grant.name,
      state,
      tracks: [...this.published.values()].map((t) => t.info),
      joinedAt: protoInt64.parse(Math.floor(this.joinedAt / 1000)),
      joinedAtMs: protoInt64.parse(this.joinedAt),
      version: this.version,
      isPublisher: this.published.size > 0,
      permission: new ParticipantPermission({
        canSubscribe: this.grant.canSubscribe,
        canPublish: this.grant.canPublish,
        canPublishData: this.grant.canPublishData,
        canPublishSources: this.grant.canPublishSources
          .map((name) => Number(Object.keys(SOURCE_NAMES).find((k) => SOURCE_NAMES[Number(k)] === name)))
          .filter((n) => !Number.isNaN(n)),
      }),
    });
  }

  /** Bumps the version and tells the room (and so everyone in it) about this participant. */
  changed(): void {
    this.version += 1;
    this.room.broadcastUpdate(this);
  }

  send(message: SignalMessage): void {
    if (this.ws.readyState !== this.ws.OPEN) return;
    this.ws.send(new SignalResponse({ message }).toBinary());
  }

  /** Logs a message kind once per participant. */
  private noteOnce(key: string, text: string): void {
    if (this.noted.has(key)) return;
    this.noted.add(key);
    this.log(`${this.label()}: ${text}`);
  }

  label(): string {
    return `${this.room.name}/${this.identity}`;
  }

  async handle(request: SignalRequest): Promise<void> {
    this.lastSeen = Date.now();
    const message = request.message;
    switch (message.case) {
      case 'offer':
        this.publisherQueue = this.publisherQueue
          .then(() => this.answerPublisher(message.value))
          .catch((err) => {
            this.log(`${this.label()}: publisher negotiation failed: ${(err as Error).message}`);
          });
        return;
      case 'answer':
        await this.acceptSubscriberAnswer(message.value);
        return;
      case 'trickle':
        await this.addCandidate(message.value);
        return;
      case 'addTrack':
        this.addTrack(message.value);
        return;
      case 'mute':
        this.setMuted(message.value.sid, message.value.muted);
        return;
      case 'updateAudioTrack': {
        const track = this.published.get(message.value.trackSid);
        if (track) {
          track.info.audioFeatures = message.value.features;
          this.changed();
        }
        return;
      }
      case 'trackSetting':
        for (const trackSid of message.value.trackSids) {
          const down = this.downTracks.get(trackSid);
          if (!down) continue;
          if (down.paused !== message.value.disabled)
            this.log(`${this.label()}: ${message.value.disabled ? 'paused' : 'resumed'} track ${trackSid}`);
          down.paused = message.value.disabled;
          if (down.source.kind === 'video' && (message.value.width || message.value.quality)) {
            this.noteOnce('quality', 'video quality and size preferences are not applied: the highest flowing layer is forwarded');
          }
        }
        return;
      case 'subscriptionPermission':
        // Everyone may subscribe to everything here; only a restriction needs saying.
        if (!message.value.allParticipants)
          this.noteOnce('permission', 'subscription permissions are not enforced: every participant receives every track');
        return;
      case 'subscription': {
        const sids = [...message.value.trackSids, ...message.value.participantTracks.flatMap((p) => p.trackSids)];
        for (const trackSid of sids) {
          if (message.value.subscribe) this.room.subscribeTo(this, trackSid);
          else this.unsubscribe(trackSid);
        }
        return;
      }
      case 'leave':
        this.log(`${this.label()}: left`);
        this.room.remove(this, DisconnectReason.CLIENT_INITIATED);
        return;
      case 'ping':
        this.send({ case: 'pong', value: protoInt64.parse(Date.now()) });
        return;
      case 'pingReq':
        this.send({
          case: 'pongResp',
          value: new Pong({ lastPingTimestamp: message.value.timestamp, timestamp: protoInt64.parse(Date.now()) }),
        });
        return;
      default: {
        const kind = message.case ?? 'empty';
        this.noteOnce(kind, `unsupported signal request "${kind}": ${IGNORED[kind] ?? 'not implemented by the stand-in'}`);
      }
    }
  }

  // --- publishing -----------------------------------------------------------------------------

  private addTrack(req: AddTrackRequest): void {
    const source = SOURCE_NAMES[req.source] ?? 'unknown';
    const allowed = this.grant.canPublish && (this.grant.canPublishSources.length === 0 || this.grant.canPublishSources.includes(source));
    if (!allowed) {
      this.log(`${this.label()}: refused to publish a ${source} track (not in the token's grant)`);
      this.send({
        case: 'requestResponse',
        value: new RequestResponse({
          reason: RequestResponse_Reason.NOT_ALLOWED,
          message: `publishing ${source} is not allowed`,
          request: { case: 'addTrack', value: req },
        }),
      });
      return;
    }
    if (this.pendingTracks.has(req.cid) || [...this.published.values()].some((t) => t.cid === req.cid)) return;
    const info = new TrackInfo({
      sid: sid('TR'),
      type: req.type,
      name: req.name,
      muted: req.muted,
      width: req.width,
      height: req.height,
      simulcast: req.layers.length > 1,
      disableDtx: req.disableDtx,
      source: req.source,
      layers: req.layers,
      mimeType: req.type === TrackType.VIDEO ? 'video/VP8' : 'audio/opus',
      stereo: req.stereo,
      disableRed: true,
      encryption: req.encryption,
      stream: req.stream,
      audioFeatures: req.audioFeatures,
    });
    this.pendingTracks.set(req.cid, info);
    this.send({ case: 'trackPublished', value: new TrackPublishedResponse({ cid: req.cid, track: info }) });
  }

  /** What goes out to the client, and what of the client's is taken, while ICE is blocked. */
  private outgoing(sdp: string): string {
    return this.iceBlocked ? unreachableCandidates(sdp) : sdp;
  }
  private incoming(sdp: string): string {
    return this.iceBlocked ? withoutCandidates(sdp) : keepLoopbackCandidates(sdp);
  }

  private async answerPublisher(offer: SessionDescription): Promise<void> {
    const sdp = this.incoming(offer.sdp);
    keepInactiveSections(this.publisher);
    await this.publisher.setRemoteDescription({ type: 'offer', sdp });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    this.send({
      case: 'answer',
      value: new SessionDescription({
        type: 'answer',
        sdp: this.outgoing(keepOfferedSections(this.publisher.localDescription!.sdp, sdp)),
        id: offer.id,
      }),
    });
    this.reconcilePublished(sdp);
    if (!this.ready) {
      this.ready = true;
      this.room.ready(this);
      if (this.downTracks.size > 0) this.negotiateSubscriber();
    }
  }

  /** Publishes tracks whose sections started sending and unpublishes those whose sections stopped. */
  private reconcilePublished(sdp: string): void {
    let changed = false;
    const sections = mediaSections(sdp);
    for (const section of sections) {
      if (!isSending(section) || !section.trackId) continue;
      const info = this.pendingTracks.get(section.trackId);
      if (!info) continue;
      this.pendingTracks.delete(section.trackId);
      info.mid = section.mid;
      const track = new PublishedTrack(info, this.sid, section.trackId, section.mid);
      this.published.set(info.sid, track);
      const transceiver = this.publisher.getTransceivers().find((t) => t.mid === section.mid);
      for (const incoming of transceiver?.receiver.tracks ?? []) track.attach(incoming, transceiver!);
      this.log(`${this.label()}: published ${SOURCE_NAMES[info.source] ?? 'a'} track ${info.sid}`);
      changed = true;
    }
    for (const track of [...this.published.values()]) {
      const section = sections.find((s) => s.mid === track.mid);
      if (section && isSending(section) && section.trackId === track.cid) continue;
      this.unpublish(track);
      changed = true;
    }
    if (changed) {
      this.changed();
      this.room.publicationsChanged(this);
    }
  }

  /** A stream arrived on the publisher connection (werift announces each simulcast layer on its own). */
  private bindIncoming(track: MediaStreamTrack, transceiver: RTCRtpTransceiver): void {
    const published = [...this.published.values()].find((t) => t.mid === transceiver.mid);
    published?.attach(track, transceiver);
  }

  private unpublish(track: PublishedTrack): void {
    this.published.delete(track.sid);
    track.close();
    this.log(`${this.label()}: unpublished track ${track.sid}`);
  }

  private setMuted(trackSid: string, muted: boolean): void {
    const track = this.published.get(trackSid);
    if (!track || track.info.muted === muted) return;
    track.info.muted = muted;
    this.changed();
  }

  // --- subscribing ----------------------------------------------------------------------------

  subscribe(track: PublishedTrack): void {
    if (!this.grant.canSubscribe || this.downTracks.has(track.sid)) return;
    keepInactiveSections(this.subscriber);
    const transceiver = this.subscriber.addTransceiver(track.kind, { direction: 'sendonly' });
    transceiver.sender.streamIds = [`${track.ownerSid}|${track.sid}`];
    this.downTracks.set(track.sid, new DownTrack(track, transceiver));
    this.negotiateSubscriber();
  }

  unsubscribe(trackSid: string): void {
    const down = this.downTracks.get(trackSid);
    if (!down) return;
    this.downTracks.delete(trackSid);
    down.close();
    down.transceiver.setDirection('inactive');
    this.negotiateSubscriber();
  }

  private negotiateSubscriber(): void {
    if (this.closed || !this.ready) return;
    if (this.awaitingAnswer) {
      this.offerAgain = true;
      return;
    }
    this.awaitingAnswer = true;
    this.offerAgain = false;
    this.offerSubscriber().catch((err) => {
      this.awaitingAnswer = false;
      this.log(`${this.label()}: subscriber offer failed: ${(err as Error).message}`);
    });
  }

  private async offerSubscriber(): Promise<void> {
    const offer = await this.subscriber.createOffer();
    await this.subscriber.setLocalDescription(offer);
    const midToTrackId: Record<string, string> = {};
    for (const [trackSid, down] of this.downTracks) if (down.transceiver.mid) midToTrackId[down.transceiver.mid] = trackSid;
    this.subscriberOfferId += 1;
    // An answer that never comes (an offer lost in a client's reconfiguration) is not waited for forever.
    const offerId = this.subscriberOfferId;
    if (this.answerTimer) clearTimeout(this.answerTimer);
    this.answerTimer = setTimeout(() => {
      if (!this.awaitingAnswer || this.subscriberOfferId !== offerId || this.closed) return;
      this.log(`${this.label()}: no answer to subscriber offer ${offerId}, offering again`);
      this.awaitingAnswer = false;
      this.subscriber.setLocalDescription({ type: 'rollback' }).then(
        () => this.negotiateSubscriber(),
        (err: Error) => this.log(`${this.label()}: subscriber rollback failed: ${err.message}`),
      );
    }, 5000);
    this.answerTimer.unref();
    this.send({
      case: 'offer',
      value: new SessionDescription({
        type: 'offer',
        sdp: this.outgoing(keepBundledSections(this.subscriber.localDescription!.sdp)),
        id: this.subscriberOfferId,
        midToTrackId,
      }),
    });
  }

  private async acceptSubscriberAnswer(answer: SessionDescription): Promise<void> {
    if (!this.awaitingAnswer || answer.id !== this.subscriberOfferId) {
      this.log(`${this.label()}: ignored an answer to subscriber offer ${answer.id}`);
      return;
    }
    try {
      await this.subscriber.setRemoteDescription({ type: 'answer', sdp: this.incoming(answer.sdp) });
    } catch (err) {
      this.log(`${this.label()}: subscriber answer refused: ${(err as Error).message}`);
    }
    this.awaitingAnswer = false;
    if (this.answerTimer) clearTimeout(this.answerTimer);
    for (const down of this.downTracks.values()) {
      down.source.requestKeyframe(true);
      if (!down.announced) {
        down.announced = true;
        this.room.trackSubscribed(down.source);
      }
    }
    if (this.offerAgain) this.negotiateSubscriber();
  }

  // --- ICE ------------------------------------------------------------------------------------

  private sendCandidate(candidate: { candidate?: string; sdpMid?: string; sdpMLineIndex?: number }, target: SignalTarget): void {
    if (this.iceBlocked && candidate.candidate) candidate = { ...candidate, candidate: unreachableCandidate(candidate.candidate) };
    this.send({
      case: 'trickle',
      value: new TrickleRequest({ candidateInit: JSON.stringify(candidate), target }),
    });
  }

  private async addCandidate(trickle: TrickleRequest): Promise<void> {
    let init: { candidate?: string; sdpMid?: string; sdpMLineIndex?: number; usernameFragment?: string };
    try {
      init = JSON.parse(trickle.candidateInit);
    } catch {
      this.noteOnce('bad-candidate', 'ignored a candidate that is not JSON');
      return;
    }
    if (!init.candidate || this.iceBlocked) return;
    const address = candidateAddress(init.candidate);
    if (!address || !isLoopbackAddress(address)) return;
    const pc = trickle.target === SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
    await pc.addIceCandidate(init as never).catch((err: Error) => this.log(`${this.label()}: candidate refused: ${err.message}`));
  }

  // --- end --------------------------------------------------------------------------------------

  /** Tells the client to go (unless it left by itself) and releases everything. */
  close(reason: DisconnectReason, tellClient: boolean): void {
    if (this.closed) return;
    this.closed = true;
    if (this.answerTimer) clearTimeout(this.answerTimer);
    if (tellClient) {
      this.send({ case: 'leave', value: new LeaveRequest({ reason, action: LeaveRequest_Action.DISCONNECT, canReconnect: false }) });
    }
    for (const track of this.published.values()) track.close();
    for (const down of this.downTracks.values()) down.close();
    this.published.clear();
    this.downTracks.clear();
    this.ws.close(1000, 'leave');
    void this.publisher.close().catch(() => undefined);
    void this.subscriber.close().catch(() => undefined);
  }
}
