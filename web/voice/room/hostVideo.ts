// Remote video received by the desktop host's room engine, drawn in the page. The host depayloads the track
// and sends each encoded frame on a bridge channel while this view exists ("plugin:voice|watch_video"); the
// page decodes them with WebCodecs' VideoDecoder and draws every decoded frame on a canvas. The host starts
// each watch at a keyframe; after a decoder error the view starts over at the next one, which it asks for.
import { warnFailure } from '../../core/diagnostics';
import { createChannel, invoke, type HostChannel } from '../../desktop/bridge';
import type { VideoView } from './room';

/** One encoded frame as the host sends it. */
export interface HostVideoFrame {
  codec: 'vp8';
  key: boolean;
  /** Microseconds, from the stream's own clock. */
  timestamp: number;
  /** Keyframes: the picture size. */
  width?: number;
  height?: number;
  /** The frame's bytes, base64. */
  data: string;
  /** When the host sent it (milliseconds since the epoch). */
  sentAt: number;
}

/** Decoded frames waiting beyond this many mean the decoder cannot keep up: start over at a keyframe. */
const MAX_DECODE_QUEUE = 6;
/**
 * The canvas reports its figures every this many frames: data-frames (drawn so far), data-latency-ms (host
 * sent -> drawn) and data-decode-ms (decode call -> picture) averaged since the last report, data-kbps (the
 * stream's bitrate since then).
 */
const REPORT_EVERY = 30;

const op = (name: string) => `plugin:voice|${name}`;

export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Rolling figures of a view: frames drawn, host-to-screen latency, decode time and bitrate. */
class Figures {
  frames = 0;
  bytes = 0;
  private latency = 0;
  private decode = 0;
  private count = 0;
  private since = performance.now();
  add(latencyMs: number, decodeMs: number): boolean {
    this.frames += 1;
    this.latency += latencyMs;
    this.decode += decodeMs;
    this.count += 1;
    return this.frames === 1 || this.count >= REPORT_EVERY;
  }
  take(): { latency: number; decode: number; kbps: number } {
    const now = performance.now();
    const kbps = (this.bytes * 8) / Math.max(1, now - this.since);
    const out = { latency: this.latency / this.count, decode: this.decode / this.count, kbps };
    this.latency = this.decode = this.count = this.bytes = 0;
    this.since = now;
    return out;
  }
}

export class HostVideoView implements VideoView {
  readonly element: HTMLCanvasElement;
  private readonly context: CanvasRenderingContext2D | null;
  private readonly channel: HostChannel<HostVideoFrame>;
  private decoder: VideoDecoder | null = null;
  private needKeyframe = true;
  private disposed = false;
  /** The host sends frames (until the view goes, or this web view cannot decode them). */
  private watching = true;
  /** Host send time and local decode start of each frame in the decoder, by timestamp. */
  private readonly inFlight = new Map<number, { sentAt: number; decodeStart: number }>();
  private readonly figures = new Figures();

  constructor(private readonly trackSid: string) {
    this.element = document.createElement('canvas');
    this.context = this.element.getContext('2d', { alpha: false });
    this.channel = createChannel<HostVideoFrame>((frame) => this.receive(frame));
    invoke(op('watch_video'), { trackSid, frames: this.channel }).catch((error: unknown) =>
      warnFailure('[voice] the desktop engine did not start the stream', error),
    );
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.element.remove();
    this.stopWatching();
  }

  /** The host stops sending; the frames still on their way go nowhere. */
  private stopWatching(): void {
    if (!this.watching) return;
    this.watching = false;
    this.channel.onmessage = () => {};
    this.closeDecoder();
    invoke(op('unwatch_video'), { trackSid: this.trackSid, frames: this.channel }).catch((error: unknown) =>
      warnFailure('[voice] the desktop engine did not stop the stream', error),
    );
  }

  private receive(frame: HostVideoFrame): void {
    if (this.disposed || !frame || typeof frame.data !== 'string') return;
    if (this.needKeyframe && !frame.key) return;
    if (frame.key && (!this.decoder || this.decoder.state === 'closed')) this.openDecoder();
    const decoder = this.decoder;
    if (!decoder) return;
    if (decoder.decodeQueueSize > MAX_DECODE_QUEUE && !frame.key) return this.startOver('the decoder fell behind');
    this.needKeyframe = false;
    this.figures.bytes += (frame.data.length * 3) / 4;
    this.inFlight.set(frame.timestamp, { sentAt: frame.sentAt, decodeStart: performance.now() });
    try {
      decoder.decode(
        new EncodedVideoChunk({ type: frame.key ? 'key' : 'delta', timestamp: frame.timestamp, data: decodeBase64(frame.data) }),
      );
    } catch (error) {
      this.startOver(error);
    }
  }

  private openDecoder(): void {
    this.closeDecoder();
    try {
      const decoder = new VideoDecoder({
        output: (picture) => this.draw(picture),
        error: (error) => {
          if (this.decoder === decoder) this.startOver(error);
        },
      });
      decoder.configure({ codec: 'vp8', optimizeForLatency: true });
      this.decoder = decoder;
    } catch (error) {
      // No VideoDecoder at all, or none for VP8: the view stays empty and the host stops sending.
      warnFailure('[voice] this web view cannot decode the stream', error);
      this.stopWatching();
    }
  }

  private draw(picture: VideoFrame): void {
    try {
      if (this.disposed || !this.context) return;
      const canvas = this.element;
      if (canvas.width !== picture.displayWidth || canvas.height !== picture.displayHeight) {
        canvas.width = picture.displayWidth;
        canvas.height = picture.displayHeight;
      }
      this.context.drawImage(picture, 0, 0);
      const started = this.inFlight.get(picture.timestamp);
      this.inFlight.delete(picture.timestamp);
      if (!started) return;
      const report = this.figures.add(Date.now() - started.sentAt, performance.now() - started.decodeStart);
      canvas.dataset.frames = String(this.figures.frames);
      if (report) {
        const { latency, decode, kbps } = this.figures.take();
        canvas.dataset.latencyMs = latency.toFixed(1);
        canvas.dataset.decodeMs = decode.toFixed(1);
        canvas.dataset.kbps = kbps.toFixed(0);
      }
    } finally {
      picture.close();
    }
  }

  /** Drops the decoder and waits for a keyframe, which the host is asked for. */
  private startOver(reason: unknown): void {
    if (this.disposed) return;
    warnFailure('[voice] the stream decoder starts over at the next keyframe', reason);
    this.closeDecoder();
    this.needKeyframe = true;
    invoke(op('request_keyframe'), { trackSid: this.trackSid }).catch((error: unknown) =>
      warnFailure('[voice] the desktop engine did not ask for a keyframe', error),
    );
  }

  private closeDecoder(): void {
    const decoder = this.decoder;
    this.decoder = null;
    this.inFlight.clear();
    if (decoder && decoder.state !== 'closed') decoder.close();
  }
}
