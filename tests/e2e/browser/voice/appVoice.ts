// What the voice scenarios and the voice benchmark read from an app page: the voice store and room through
// the page's test handle (`exposeVoice` in the injected configuration), what the page receives and plays.
import type { Page } from 'playwright-core';

/**
 * Runs before the app: every node connected to a Web Audio destination also feeds an analyser of its
 * context, so the test can read what the page plays.
 */
export function tapPlayback(): void {
  const taps: AnalyserNode[] = [];
  (window as unknown as { __playbackTaps: AnalyserNode[] }).__playbackTaps = taps;
  const connect = AudioNode.prototype.connect as (this: AudioNode, ...args: unknown[]) => unknown;
  const disconnect = AudioNode.prototype.disconnect as (this: AudioNode, ...args: unknown[]) => unknown;
  const tapOf = (context: BaseAudioContext) => {
    const holder = context as unknown as { __tap?: AnalyserNode };
    if (!holder.__tap) {
      holder.__tap = context.createAnalyser();
      holder.__tap.fftSize = 2048;
      taps.push(holder.__tap);
    }
    return holder.__tap;
  };
  AudioNode.prototype.connect = function (this: AudioNode, ...args: unknown[]) {
    const result = connect.apply(this, args);
    if (args[0] instanceof AudioDestinationNode) connect.call(this, tapOf(this.context));
    return result;
  } as typeof AudioNode.prototype.connect;
  AudioNode.prototype.disconnect = function (this: AudioNode, ...args: unknown[]) {
    if (args[0] instanceof AudioDestinationNode) {
      try {
        disconnect.call(this, tapOf(this.context));
      } catch {
        /* was not connected */
      }
    }
    return disconnect.apply(this, args);
  } as typeof AudioNode.prototype.disconnect;
}

export interface VoiceView {
  activeScope: string | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  connecting: boolean;
  isMuted: boolean;
  isDeafened: boolean;
  inRoom: boolean;
  participants: { userId: string; isMuted: boolean; isSpeaking: boolean }[];
}

export const voice = (page: Page) =>
  page.evaluate(() => {
    const v = (window as any).__vesmaroVoice;
    const s = v.store();
    return {
      activeScope: s.activeScope,
      activeChannelId: s.activeChannelId,
      activeConversationId: s.activeConversationId,
      connecting: s.connecting,
      isMuted: s.isMuted,
      isDeafened: s.isDeafened,
      inRoom: v.room() !== null,
      participants: s.participants.map((p: any) => ({ userId: p.userId, isMuted: p.isMuted, isSpeaking: p.isSpeaking })),
    };
  }) as Promise<VoiceView>;

export const engine = (page: Page, operation: string, ...args: unknown[]) =>
  page.evaluate(([op, rest]) => (window as any).__vesmaroVoice.engine[op as string](...(rest as unknown[])), [operation, args] as const);

/** The loudest level (RMS) in about half a second of what `identity`'s microphone track brings in. */
export const received = (page: Page, identity: string) =>
  page.evaluate(async (id) => {
    const room = (window as any).__vesmaroVoice.room();
    const participant = room?.remoteParticipants.find((p: any) => p.identity === id);
    const track = participant?.getTrackPublication('microphone')?.track?.mediaStreamTrack;
    if (!track) return 0;
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    context.createMediaStreamSource(new MediaStream([track])).connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let loudest = 0;
    for (let i = 0; i < 12; i++) {
      await new Promise((r) => setTimeout(r, 40));
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      loudest = Math.max(loudest, Math.sqrt(sum / samples.length));
    }
    await context.close();
    return loudest;
  }, identity);

/** The loudest level (RMS) the page plays in about half a second. */
export const played = (page: Page) =>
  page.evaluate(async () => {
    const taps = (window as any).__playbackTaps as AnalyserNode[];
    let loudest = 0;
    for (let i = 0; i < 12; i++) {
      await new Promise((r) => setTimeout(r, 40));
      for (const tap of taps) {
        if (tap.context.state !== 'running') continue;
        const samples = new Float32Array(tap.fftSize);
        tap.getFloatTimeDomainData(samples);
        let sum = 0;
        for (const s of samples) sum += s * s;
        loudest = Math.max(loudest, Math.sqrt(sum / samples.length));
      }
    }
    return loudest;
  });

/**
 * Runs before the app: counts what media a page holds, for leak checks. Audio contexts that are not closed,
 * media tracks that are live (captured, made by Web Audio, received), and audio elements that still play a
 * stream.
 */
export function countMedia(): void {
  const contexts: WeakRef<AudioContext>[] = [];
  const tracks: WeakRef<MediaStreamTrack>[] = [];
  const elements: WeakRef<HTMLMediaElement>[] = [];
  const Original = window.AudioContext;
  (window as unknown as { AudioContext: unknown }).AudioContext = class extends Original {
    constructor(options?: AudioContextOptions) {
      super(options);
      contexts.push(new WeakRef(this));
    }
  };
  const keep = (stream: MediaStream) => {
    for (const track of stream.getTracks()) tracks.push(new WeakRef(track));
    return stream;
  };
  const getUserMedia = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = async (constraints) => keep(await getUserMedia(constraints));
  const destination = AudioContext.prototype.createMediaStreamDestination;
  AudioContext.prototype.createMediaStreamDestination = function (this: AudioContext) {
    const node = destination.call(this);
    keep(node.stream);
    return node;
  };
  const createElement = document.createElement.bind(document);
  document.createElement = ((name: string, options?: ElementCreationOptions) => {
    const element = createElement(name, options);
    if (element instanceof HTMLMediaElement) elements.push(new WeakRef(element));
    return element;
  }) as typeof document.createElement;
  (window as unknown as { __mediaCounts: () => object }).__mediaCounts = () => ({
    audioContexts: contexts.filter((ref) => ref.deref() && ref.deref()!.state !== 'closed').length,
    liveTracks: tracks.filter((ref) => ref.deref()?.readyState === 'live').length,
    playingElements: elements.filter((ref) => ref.deref()?.srcObject).length,
  });
}

export interface MediaCounts {
  audioContexts: number;
  liveTracks: number;
  playingElements: number;
}

export const mediaCounts = (page: Page) => page.evaluate(() => (window as unknown as { __mediaCounts: () => MediaCounts }).__mediaCounts());

/** Runs before the app: keeps every peer connection the page makes, for reading their statistics. */
export function keepPeerConnections(): void {
  const kept: RTCPeerConnection[] = [];
  (window as unknown as { __peerConnections: RTCPeerConnection[] }).__peerConnections = kept;
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Original {
    constructor(...args: ConstructorParameters<typeof RTCPeerConnection>) {
      super(...args);
      kept.push(this);
    }
  } as typeof RTCPeerConnection;
}

export interface VideoFigures {
  /** Frames decoded of the received video streams (sent: frames encoded). */
  frames: number;
  width: number;
  height: number;
  framesPerSecond: number;
  /** Sent video only: bytes sent so far, summed over layers. */
  bytes: number;
  /** Sent video only: why the encoder holds back ("none", "cpu", "bandwidth"), of the largest layer. */
  limitation: string;
}

/**
 * The screen share video of the page's room, from the kept peer connections: received (`inbound-rtp`) from
 * `identity`'s current stream, or sent (`outbound-rtp`) of the own stream, summed over its layers; the
 * largest layer gives the size, rate and limitation. Zeros while there is no such stream.
 */
export const videoFigures = (page: Page, direction: 'inbound-rtp' | 'outbound-rtp', identity?: string) =>
  page.evaluate(
    async ([type, id]) => {
      const figures = { frames: 0, width: 0, height: 0, framesPerSecond: 0, bytes: 0, limitation: '' };
      const room = (window as any).__vesmaroVoice.room();
      const participant = type === 'inbound-rtp' ? room?.remoteParticipants.find((p: any) => p.identity === id) : room?.localParticipant;
      const track = participant?.getTrackPublication('screen_share')?.track?.mediaStreamTrack as MediaStreamTrack | undefined;
      if (!track) return figures;
      for (const pc of (window as any).__peerConnections as RTCPeerConnection[]) {
        if (pc.connectionState === 'closed') continue;
        const ends = type === 'inbound-rtp' ? pc.getReceivers() : pc.getSenders();
        for (const end of ends) {
          if (end.track !== track) continue;
          const report = await end.getStats();
          report.forEach((entry: any) => {
            if (entry.type !== type) return;
            figures.frames += (type === 'inbound-rtp' ? entry.framesDecoded : entry.framesEncoded) ?? 0;
            figures.bytes += entry.bytesSent ?? 0;
            if ((entry.frameWidth ?? 0) > figures.width) {
              figures.width = entry.frameWidth;
              figures.height = entry.frameHeight ?? 0;
              figures.framesPerSecond = entry.framesPerSecond ?? 0;
              figures.limitation = entry.qualityLimitationReason ?? '';
            }
          });
        }
      }
      return figures;
    },
    [direction, identity] as const,
  ) as Promise<VideoFigures>;

/** The encoding limits of the page's sending video (the screen share): the largest layer's. */
export const sentVideoEncoding = (page: Page) =>
  page.evaluate(() => {
    for (const pc of (window as any).__peerConnections as RTCPeerConnection[]) {
      if (pc.connectionState === 'closed') continue;
      for (const sender of pc.getSenders()) {
        if (sender.track?.kind !== 'video' || sender.track.readyState !== 'live') continue;
        const encodings = sender.getParameters().encodings ?? [];
        const top = encodings.reduce((best: any, e: any) => ((e.maxBitrate ?? 0) > (best?.maxBitrate ?? 0) ? e : best), null);
        const settings = sender.track.getSettings();
        return {
          maxBitrate: top?.maxBitrate ?? null,
          maxFramerate: top?.maxFramerate ?? null,
          contentHint: sender.track.contentHint,
          width: settings.width ?? 0,
          height: settings.height ?? 0,
          frameRate: settings.frameRate ?? 0,
        };
      }
    }
    return null;
  });
