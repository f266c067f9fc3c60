// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serveRnnoiseWasm } from './testing/rnnoiseWasm';

type GraphModule = typeof import('./noiseSuppression');
type PreferencesModule = typeof import('../core/preferences/store');

// Web Audio does not exist here, so the graph runs on a small stand-in of it (the real one is exercised in
// Chromium and in the desktop web view by the end-to-end tests). RNNoise is the real binary, and the worklet
// port is a real MessageChannel whose other end plays the worklet's part. Each test loads the modules afresh, so
// nothing (the compiled RNNoise binary included) carries over.

class FakeTrack {
  stopped = false;
  stop() {
    this.stopped = true;
  }
}

class FakeStream {
  readonly tracks = [new FakeTrack()];
  getTracks() {
    return this.tracks;
  }
}

class FakeNode {
  readonly connections: FakeNode[] = [];
  disconnected = false;
  failOnDisconnect = false;
  connect<T extends FakeNode>(node: T): T {
    this.connections.push(node);
    return node;
  }
  disconnect() {
    if (this.failOnDisconnect) throw new Error('disconnect failed');
    this.disconnected = true;
  }
}

class FakeSourceNode extends FakeNode {
  constructor(readonly mediaStream: MediaStream) {
    super();
  }
}

class FakeDestinationNode extends FakeNode {
  readonly stream = new FakeStream();
}

/** What each test may change about the next context. */
const next = {
  sampleRate: undefined as number | undefined,
  state: 'running' as AudioContextState,
  resumes: true,
  addModule: (_url: string): Promise<void> => Promise.resolve(),
  failOnClose: false,
};

class FakeContext {
  static made: FakeContext[] = [];
  readonly sampleRate: number;
  state: AudioContextState = next.state;
  readonly nodes: FakeNode[] = [];
  readonly workletUrls: string[] = [];
  readonly audioWorklet = {
    addModule: (url: string) => {
      this.workletUrls.push(url);
      return next.addModule(url);
    },
  };
  constructor(readonly options: AudioContextOptions) {
    this.sampleRate = next.sampleRate ?? options.sampleRate ?? 44100;
    FakeContext.made.push(this);
  }
  createMediaStreamSource(stream: MediaStream) {
    return this.add(new FakeSourceNode(stream));
  }
  createMediaStreamDestination() {
    return this.add(new FakeDestinationNode());
  }
  resume() {
    if (!next.resumes) return new Promise<void>(() => {});
    this.state = 'running';
    return Promise.resolve();
  }
  close() {
    if (next.failOnClose) throw new Error('close failed');
    this.state = 'closed';
    return Promise.resolve();
  }
  add<T extends FakeNode>(node: T): T {
    this.nodes.push(node);
    return node;
  }
}

class FakeWorkletNode extends FakeNode {
  static made: FakeWorkletNode[] = [];
  readonly port: MessagePort;
  /** The worklet's end of the port. */
  readonly worklet: MessagePort;
  readonly received: unknown[] = [];
  constructor(
    readonly context: FakeContext,
    readonly name: string,
    readonly options: AudioWorkletNodeOptions,
  ) {
    super();
    const channel = new MessageChannel();
    this.port = channel.port1;
    this.worklet = channel.port2;
    this.worklet.onmessage = (event) => this.received.push(event.data);
    context.add(this);
    FakeWorkletNode.made.push(this);
  }
  /** Sends one frame from the worklet and waits for the page's answer (or for none). */
  async roundTrip(id: unknown, samples: number[] | Float32Array): Promise<unknown> {
    const frame = Float32Array.from(samples);
    const before = this.received.length;
    this.worklet.postMessage({ type: 'process', id, buffer: frame.buffer }, [frame.buffer]);
    const until = Date.now() + 500;
    while (this.received.length === before && Date.now() < until) await new Promise((r) => setTimeout(r, 5));
    return this.received[before];
  }
}

const microphone = () => new FakeStream() as unknown as MediaStream;
const BYPASS = '[RNNoise] AudioWorklet başlatılamadı, bypass:';
let warn: ReturnType<typeof vi.spyOn>;
let createNoiseSuppressedStream: GraphModule['createNoiseSuppressedStream'];
let teardownNoiseSuppression: GraphModule['teardownNoiseSuppression'];
let preferencesStore: PreferencesModule['preferencesStore'];

beforeEach(async () => {
  vi.resetModules();
  ({ createNoiseSuppressedStream, teardownNoiseSuppression } = await import('./noiseSuppression'));
  ({ preferencesStore } = await import('../core/preferences/store'));
  Object.assign(next, {
    sampleRate: undefined,
    state: 'running',
    resumes: true,
    addModule: () => Promise.resolve(),
    failOnClose: false,
  });
  FakeContext.made = [];
  FakeWorkletNode.made = [];
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('AudioWorkletNode', FakeWorkletNode);
  serveRnnoiseWasm();
  // Also quiets the preferences store, which has no local storage here.
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  preferencesStore.getState().setNoiseSuppressionEnabled(true);
});

const bypassLines = () => warn.mock.calls.filter((call: unknown[]) => call[0] === BYPASS);

afterEach(() => {
  teardownNoiseSuppression();
  for (const node of FakeWorkletNode.made) node.worklet.close();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  warn.mockRestore();
});

/** Contexts that are not closed: the graphs still running. */
const running = () => FakeContext.made.filter((c) => c.state !== 'closed');

describe('createNoiseSuppressedStream', () => {
  it('returns the microphone itself and builds nothing while the preference is off', async () => {
    preferencesStore.getState().setNoiseSuppressionEnabled(false);
    const mic = microphone();
    await expect(createNoiseSuppressedStream(mic)).resolves.toBe(mic);
    expect(FakeContext.made).toEqual([]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('builds microphone → worklet → destination at 48 kHz and returns the destination stream', async () => {
    const mic = microphone();
    const out = await createNoiseSuppressedStream(mic);

    const [context] = FakeContext.made;
    const [worklet] = FakeWorkletNode.made;
    expect(context.options).toEqual({ sampleRate: 48000, latencyHint: 'interactive' });
    expect(context.workletUrls).toEqual(['/rnnoise-worklet.js']);
    expect(worklet.name).toBe('rnnoise-processor');
    expect(worklet.options).toEqual({ numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
    const source = context.nodes.find((n) => n instanceof FakeSourceNode) as FakeSourceNode;
    const destination = context.nodes.find((n) => n instanceof FakeDestinationNode) as FakeDestinationNode;
    expect(source.mediaStream).toBe(mic);
    expect(source.connections).toEqual([worklet]);
    expect(worklet.connections).toEqual([destination]);
    expect(out).toBe(destination.stream);
    await vi.waitFor(() => expect(worklet.received).toEqual([{ type: 'toggle', enabled: true }]));
    expect(bypassLines()).toEqual([]);
  });

  it('answers each frame with its cleaned copy, clamped to full scale, and ignores other messages', async () => {
    await createNoiseSuppressedStream(microphone());
    const [worklet] = FakeWorkletNode.made;
    await vi.waitFor(() => expect(worklet.received).toHaveLength(1)); // the toggle

    const loud = Array.from({ length: 480 }, (_, i) => [4, -4, 1, -1, Number.NaN][i % 5]);
    const answer = (await worklet.roundTrip(3, loud)) as { type: string; id: number; buffer: ArrayBuffer };
    expect(answer.type).toBe('processed');
    expect(answer.id).toBe(3);
    const samples = new Float32Array(answer.buffer);
    expect(samples).toHaveLength(480);
    for (const v of samples) expect(Number.isFinite(v) && v >= -1 && v <= 1).toBe(true);

    // Frames keep their order and ids.
    const ids = [];
    for (let id = 4; id < 8; id++) ids.push(((await worklet.roundTrip(id, new Float32Array(480))) as { id: number }).id);
    expect(ids).toEqual([4, 5, 6, 7]);

    for (const bad of [{ type: 'toggle', enabled: false }, { type: 'process', id: 'x', buffer: new ArrayBuffer(1920) }, 'process']) {
      const before = worklet.received.length;
      worklet.worklet.postMessage(bad);
      await new Promise((r) => setTimeout(r, 30));
      expect(worklet.received).toHaveLength(before);
    }
  });

  it.each([
    ['the worklet script fails to load', () => (next.addModule = () => Promise.reject(new Error('404 /rnnoise-worklet.js')))],
    ['the context runs at another rate', () => (next.sampleRate = 44100)],
    ['RNNoise cannot be downloaded', () => serveRnnoiseWasm(404)],
    ['Web Audio is missing', () => vi.stubGlobal('AudioContext', undefined)],
    [
      'the worklet node cannot be made',
      () =>
        vi.stubGlobal(
          'AudioWorkletNode',
          class {
            constructor() {
              throw new Error('InvalidStateError');
            }
          },
        ),
    ],
  ])('falls back to the raw microphone when %s, leaving nothing running', async (_, breakIt) => {
    breakIt();
    const mic = microphone();
    await expect(createNoiseSuppressedStream(mic)).resolves.toBe(mic);
    expect(warn).toHaveBeenCalledWith(BYPASS, expect.any(Error));
    expect(running()).toEqual([]);
  });

  it('falls back when the context stays suspended, instead of publishing silence', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    next.state = 'suspended';
    next.resumes = false;
    const mic = microphone();
    const built = createNoiseSuppressedStream(mic);
    await vi.waitFor(() => expect(FakeWorkletNode.made).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(2000);
    await expect(built).resolves.toBe(mic);
    expect(String(bypassLines()[0][1])).toContain('did not start');
    expect(running()).toEqual([]);
  });

  it('starts a suspended context that may run', async () => {
    next.state = 'suspended';
    const mic = microphone();
    const out = await createNoiseSuppressedStream(mic);
    expect(out).not.toBe(mic);
    expect(running()).toHaveLength(1);
  });

  it('keeps exactly one graph: a new build replaces the old one, also while the old one is still building', async () => {
    const first = await createNoiseSuppressedStream(microphone());
    const second = await createNoiseSuppressedStream(microphone());
    expect(running()).toEqual([FakeContext.made[1]]);
    expect((first as unknown as FakeStream).tracks[0].stopped).toBe(true);
    expect((second as unknown as FakeStream).tracks[0].stopped).toBe(false);

    // A build still waiting for its worklet when the next one starts gives up and releases what it made.
    let finishLoad!: () => void;
    next.addModule = () => new Promise<void>((resolve) => (finishLoad = resolve));
    const mic = microphone();
    const slow = createNoiseSuppressedStream(mic);
    await vi.waitFor(() => expect(FakeContext.made).toHaveLength(3));
    const slowLoad = finishLoad;
    next.addModule = () => Promise.resolve();
    const fast = await createNoiseSuppressedStream(microphone());
    slowLoad();
    await expect(slow).resolves.toBe(mic);
    expect(running()).toEqual([FakeContext.made[3]]);
    expect(fast).toBe((FakeContext.made[3].nodes.find((n) => n instanceof FakeDestinationNode) as FakeDestinationNode).stream);
  });
});

describe('teardownNoiseSuppression', () => {
  it('releases every node, the track and the context, and stops answering frames', async () => {
    const out = (await createNoiseSuppressedStream(microphone())) as unknown as FakeStream;
    const [context] = FakeContext.made;
    const [worklet] = FakeWorkletNode.made;
    await vi.waitFor(() => expect(worklet.received).toHaveLength(1)); // the toggle
    teardownNoiseSuppression();
    expect(context.state).toBe('closed');
    expect(context.nodes.every((n) => n.disconnected)).toBe(true);
    expect(out.tracks[0].stopped).toBe(true);
    const before = worklet.received.length;
    worklet.worklet.postMessage({ type: 'process', id: 1, buffer: new ArrayBuffer(1920) });
    await new Promise((r) => setTimeout(r, 30));
    expect(worklet.received).toHaveLength(before);
    teardownNoiseSuppression(); // nothing left: still fine
  });

  it('never fails, even when the parts refuse to be released', async () => {
    await createNoiseSuppressedStream(microphone());
    for (const node of FakeContext.made[0].nodes) node.failOnDisconnect = true;
    next.failOnClose = true;
    expect(() => teardownNoiseSuppression()).not.toThrow();
    next.failOnClose = false;
    // The failed graph is forgotten: the next build starts clean.
    await createNoiseSuppressedStream(microphone());
    expect(FakeContext.made).toHaveLength(2);
  });
});
