// A page that runs the app's noise-suppression graph (web/voice/noiseSuppression.ts, as built by Vite) on a
// microphone and records what goes in and what comes out. Driven by the end-to-end tests and the benchmark
// through `window.audioHarness`, in Chromium and in the desktop app's web view.
import { preferencesStore } from '../../../../web/core/preferences/store';
import { createNoiseSuppressedStream, teardownNoiseSuppression } from '../../../../web/voice/noiseSuppression';
import { loadRnnoise } from '../../../../web/voice/rnnoise';

export interface HarnessRun {
  /** 'microphone': getUserMedia; 'file': a WAV of the page's origin played into a media stream. */
  source: 'microphone' | 'file';
  fileUrl?: string;
  /** How long to record, from the moment the microphone is connected. */
  seconds: number;
  noiseSuppression: boolean;
}

export interface HarnessResult {
  /** The graph fell back to the raw microphone. */
  bypassed: boolean;
  /** "[RNNoise]" console lines written while the graph was built and ran. */
  diagnostics: string[];
  sampleRate: number;
  /** Base64 of the recorded float samples: the microphone, and the stream that would be published. */
  raw: string;
  out: string;
  /** Seconds from connecting the microphone until the graph's stream was connected. */
  buildSeconds: number;
}

/** RNNoise timed on the last recording's raw frames, as the graph runs it (scaled, cleaned, scaled back). */
export interface HarnessTiming {
  frames: number;
  ms: number;
}

let lastRaw = new Float32Array(0);
/** The step a run is at, for a driver whose run does not come back. */
let progress = 'idle';

const SAMPLE_RATE = 48000;

function toBase64(samples: Float32Array): string {
  const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

async function fileStream(url: string, context: AudioContext): Promise<{ stream: MediaStream; start: () => void }> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`fixture ${url}: HTTP ${response.status}`);
  const buffer = await context.decodeAudioData(await response.arrayBuffer());
  const player = context.createBufferSource();
  player.buffer = buffer;
  const destination = context.createMediaStreamDestination();
  player.connect(destination);
  return { stream: destination.stream, start: () => player.start() };
}

async function timeRnnoise(): Promise<HarnessTiming> {
  const samples = lastRaw;
  const state = (await loadRnnoise()).createDenoiseState();
  const frame = new Float32Array(480);
  const frames = Math.floor(samples.length / 480);
  const started = performance.now();
  for (let f = 0; f < frames; f++) {
    for (let i = 0; i < 480; i++) frame[i] = Math.max(-32768, Math.min(32767, samples[f * 480 + i] * 32768));
    state.processFrame(frame);
    for (let i = 0; i < 480; i++) frame[i] = Math.max(-1, Math.min(1, frame[i] / 32768));
  }
  const ms = performance.now() - started;
  state.destroy();
  return { frames, ms };
}

/** Collects the graph's "[RNNoise]" console lines until `stop` is called. */
function collectDiagnostics(): { lines: string[]; stop: () => void } {
  const lines: string[] = [];
  const warn = console.warn;
  console.warn = (...args: unknown[]) => {
    if (typeof args[0] === 'string' && args[0].startsWith('[RNNoise]')) lines.push(args.map(String).join(' '));
    warn.apply(console, args);
  };
  return { lines, stop: () => (console.warn = warn) };
}

/** Builds a graph for a silent stream and tears it down: does it start here, or why not? */
async function probe(): Promise<{ bypassed: boolean; diagnostics: string[] }> {
  const diagnostics = collectDiagnostics();
  preferencesStore.getState().setNoiseSuppressionEnabled(true);
  const context = new AudioContext({ sampleRate: SAMPLE_RATE });
  const stream = context.createMediaStreamDestination().stream;
  try {
    const processed = await createNoiseSuppressedStream(stream);
    return { bypassed: processed === stream, diagnostics: diagnostics.lines };
  } finally {
    teardownNoiseSuppression();
    diagnostics.stop();
    await context.close();
  }
}

async function run(options: HarnessRun): Promise<HarnessResult> {
  const diagnostics = collectDiagnostics();
  preferencesStore.getState().setNoiseSuppressionEnabled(options.noiseSuppression);

  progress = 'recorder context';
  const tapContext = new AudioContext({ sampleRate: SAMPLE_RATE });
  await tapContext.audioWorklet.addModule(new URL('./tap-worklet.js', import.meta.url).href);
  const tap = new AudioWorkletNode(tapContext, 'tap-recorder', { numberOfInputs: 2, numberOfOutputs: 1 });
  const mute = tapContext.createGain();
  mute.gain.value = 0;
  tap.connect(mute).connect(tapContext.destination);
  progress = 'recorder start';
  await tapContext.resume();
  const raw: Float32Array[] = [];
  const out: Float32Array[] = [];
  tap.port.onmessage = (event) => {
    raw.push(new Float32Array(event.data.raw));
    out.push(new Float32Array(event.data.out));
  };

  progress = 'microphone';
  let stream: MediaStream;
  let startFile = () => {};
  if (options.source === 'microphone') {
    stream = await navigator.mediaDevices.getUserMedia({
      audio: { sampleRate: SAMPLE_RATE, channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    });
  } else {
    ({ stream, start: startFile } = await fileStream(options.fileUrl!, tapContext));
  }
  tapContext.createMediaStreamSource(stream).connect(tap, 0, 0);
  const connectedAt = performance.now();
  startFile();

  progress = 'graph';
  const processed = await createNoiseSuppressedStream(stream);
  const buildSeconds = (performance.now() - connectedAt) / 1000;
  // What would be published: the graph's stream, or the microphone itself when there is no graph.
  tapContext.createMediaStreamSource(processed).connect(tap, 0, 1);

  progress = 'recording';
  await new Promise((resolve) => setTimeout(resolve, options.seconds * 1000 - (performance.now() - connectedAt)));
  tap.port.postMessage('flush');
  await new Promise((resolve) => setTimeout(resolve, 300));
  progress = 'teardown';
  teardownNoiseSuppression();
  for (const track of stream.getTracks()) track.stop();
  await tapContext.close();
  diagnostics.stop();

  const join = (blocks: Float32Array[]) => {
    const all = new Float32Array(blocks.reduce((n, b) => n + b.length, 0));
    let at = 0;
    for (const b of blocks) {
      all.set(b, at);
      at += b.length;
    }
    return all;
  };
  progress = 'encoding';
  const rawSamples = join(raw);
  lastRaw = rawSamples;
  progress = 'done';
  return {
    bypassed: processed === stream,
    diagnostics: diagnostics.lines,
    sampleRate: tapContext.sampleRate,
    raw: toBase64(rawSamples),
    out: toBase64(join(out)),
    buildSeconds,
  };
}

(window as unknown as { audioHarness: object }).audioHarness = { run, probe, timeRnnoise, progress: () => progress };
