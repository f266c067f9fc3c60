import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../desktop/testing/fakeBridge';
import { decodeBase64, HostVideoView, type HostVideoFrame } from './hostVideo';

/** WebCodecs as far as the view uses it; jsdom has none. */
class FakeDecoder {
  static made: FakeDecoder[] = [];
  state: 'unconfigured' | 'configured' | 'closed' = 'unconfigured';
  decodeQueueSize = 0;
  config: unknown = null;
  chunks: { type: string; timestamp: number; bytes: number[] }[] = [];
  constructor(readonly init: { output: (frame: unknown) => void; error: (error: unknown) => void }) {
    FakeDecoder.made.push(this);
  }
  configure(config: unknown) {
    this.config = config;
    this.state = 'configured';
  }
  decode(chunk: { init: { type: string; timestamp: number; data: Uint8Array } }) {
    this.chunks.push({ type: chunk.init.type, timestamp: chunk.init.timestamp, bytes: [...chunk.init.data] });
  }
  close() {
    this.state = 'closed';
  }
}
class FakeChunk {
  constructor(readonly init: unknown) {}
}

let bridge: FakeBridge;
let drawn: unknown[];
const voiceCalls = () => bridge.calls.filter((c) => c.command.startsWith('plugin:voice|')).map((c) => c.command.slice(13));
const settle = () => new Promise((r) => setTimeout(r, 0));

/** The channel the view passed to watch_video, to play the host. */
function hostChannel(): (frame: HostVideoFrame) => void {
  const watch = bridge.calls.find((c) => c.command === 'plugin:voice|watch_video')!;
  expect(watch.args?.trackSid).toBe('TR_v');
  const channel = watch.args?.frames as { onmessage: (frame: HostVideoFrame) => void };
  return (frame) => channel.onmessage(frame);
}
const frame = (key: boolean, timestamp: number, data = 'AAEC'): HostVideoFrame => ({
  codec: 'vp8',
  key,
  timestamp,
  data,
  sentAt: Date.now(),
  ...(key ? { width: 1280, height: 720 } : {}),
});
const picture = (timestamp: number) => ({ displayWidth: 1280, displayHeight: 720, timestamp, close: vi.fn() });

beforeEach(() => {
  bridge = installFakeBridge();
  for (const name of ['watch_video', 'unwatch_video', 'request_keyframe']) bridge.handle(`plugin:voice|${name}`, () => null);
  FakeDecoder.made = [];
  drawn = [];
  vi.stubGlobal('VideoDecoder', FakeDecoder);
  vi.stubGlobal('EncodedVideoChunk', FakeChunk);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
    drawImage: (image: unknown) => drawn.push(image),
  } as never);
});
afterEach(() => {
  bridge.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the desktop host's video in the page", () => {
  it('base64 text becomes the bytes it encodes', () => {
    expect([...decodeBase64('AAEC/w==')]).toEqual([0, 1, 2, 255]);
    expect([...decodeBase64('')]).toEqual([]);
  });

  it('watches through the host, decodes from a keyframe on and draws each picture at its size; disposing stops watching', async () => {
    const view = new HostVideoView('TR_v');
    const send = hostChannel();
    send(frame(false, 0));
    expect(FakeDecoder.made).toHaveLength(0);
    send(frame(true, 33_000));
    send(frame(false, 66_000, 'Aw=='));
    const [decoder] = FakeDecoder.made;
    expect(decoder.config).toMatchObject({ codec: 'vp8' });
    expect(decoder.chunks).toEqual([
      { type: 'key', timestamp: 33_000, bytes: [0, 1, 2] },
      { type: 'delta', timestamp: 66_000, bytes: [3] },
    ]);
    const first = picture(33_000);
    decoder.init.output(first);
    expect(view.element.width).toBe(1280);
    expect(view.element.height).toBe(720);
    expect(drawn).toEqual([first]);
    expect(first.close).toHaveBeenCalled();
    expect(view.element.dataset.frames).toBe('1');
    document.body.append(view.element);
    view.dispose();
    view.dispose();
    expect(view.element.isConnected).toBe(false);
    expect(decoder.state).toBe('closed');
    send(frame(true, 99_000));
    expect(FakeDecoder.made).toHaveLength(1);
    await settle();
    expect(voiceCalls()).toEqual(['watch_video', 'unwatch_video']);
  });

  it('a web view that cannot decode VP8 stops the watch and tries no more', async () => {
    vi.stubGlobal(
      'VideoDecoder',
      class extends FakeDecoder {
        configure(): void {
          throw new DOMException('vp8 is not supported', 'NotSupportedError');
        }
      },
    );
    const view = new HostVideoView('TR_v');
    const send = hostChannel();
    send(frame(true, 33_000));
    send(frame(true, 66_000));
    expect(FakeDecoder.made).toHaveLength(1);
    expect(FakeDecoder.made[0].chunks).toEqual([]);
    view.dispose();
    await settle();
    expect(voiceCalls()).toEqual(['watch_video', 'unwatch_video']);
  });

  it.each([
    { name: 'a decoder error', fail: (decoder: FakeDecoder) => decoder.init.error(new Error('corrupt frame')) },
    {
      name: 'a decoder that falls behind',
      fail: (decoder: FakeDecoder, send: (f: HostVideoFrame) => void) => {
        decoder.decodeQueueSize = 7;
        send(frame(false, 66_000));
      },
    },
  ])('after $name the view asks for a keyframe and starts over with it on a new decoder', async ({ fail }) => {
    const view = new HostVideoView('TR_v');
    const send = hostChannel();
    send(frame(true, 33_000));
    const [decoder] = FakeDecoder.made;
    fail(decoder, send);
    expect(decoder.state).toBe('closed');
    send(frame(false, 99_000));
    expect(FakeDecoder.made).toHaveLength(1);
    send(frame(true, 132_000));
    expect(FakeDecoder.made).toHaveLength(2);
    expect(FakeDecoder.made[1].chunks.map((c) => c.timestamp)).toEqual([132_000]);
    expect(decoder.chunks.map((c) => c.timestamp)).toEqual([33_000]);
    await settle();
    expect(voiceCalls()).toEqual(['watch_video', 'request_keyframe']);
    view.dispose();
  });
});
