import { preferencesStore } from '../core/preferences/store';
import { loadRnnoise, type DenoiseState } from './rnnoise';

// The noise-suppression graph between the microphone and its publication:
//
//   microphone stream → source node → worklet node "rnnoise-processor" → media stream destination
//
// The worklet (web/public/rnnoise-worklet.js) runs on the audio thread and posts 480-sample frames here; this
// module cleans them with RNNoise and posts them back. At most one graph exists; when it cannot be built the
// caller gets its own microphone stream back and publishes that.

export const NOISE_SUPPRESSION_SAMPLE_RATE = 48000;
const WORKLET_URL = '/rnnoise-worklet.js';
const PROCESSOR_NAME = 'rnnoise-processor';
/** How long a context that starts suspended may take to run before the graph gives up on it. */
const CONTEXT_START_TIMEOUT_MS = 2000;

interface Graph {
  denoiseState?: DenoiseState;
  context?: AudioContext;
  source?: MediaStreamAudioSourceNode;
  worklet?: AudioWorkletNode;
  destination?: MediaStreamAudioDestinationNode;
}

let current: Graph | null = null;

/**
 * The microphone stream cleaned by a new graph, or `stream` itself when noise suppression is off or the graph
 * cannot be built. Any previous graph is torn down first.
 */
export async function createNoiseSuppressedStream(stream: MediaStream): Promise<MediaStream> {
  if (!preferencesStore.getState().noiseSuppressionEnabled) return stream;
  teardownNoiseSuppression();
  const graph: Graph = {};
  current = graph;
  try {
    const rnnoise = await loadRnnoise();
    stillCurrent(graph);
    graph.denoiseState = rnnoise.createDenoiseState();

    const context = createContext();
    graph.context = context;
    if (!context.audioWorklet) throw new Error('AudioWorklet is not available');
    await context.audioWorklet.addModule(WORKLET_URL);
    stillCurrent(graph);

    const source = context.createMediaStreamSource(stream);
    graph.source = source;
    const worklet = new AudioWorkletNode(context, PROCESSOR_NAME, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
    });
    graph.worklet = worklet;
    const destination = context.createMediaStreamDestination();
    graph.destination = destination;
    worklet.port.onmessage = (event: MessageEvent) => cleanFrame(graph, event.data);
    source.connect(worklet).connect(destination);
    worklet.port.postMessage({ type: 'toggle', enabled: true });

    // A context made without a user's gesture may stay suspended; its output would be silence.
    await started(context);
    stillCurrent(graph);
    return destination.stream;
  } catch (error) {
    console.warn('[RNNoise] AudioWorklet başlatılamadı, bypass:', error);
    release(graph);
    if (current === graph) current = null;
    return stream;
  }
}

/** Destroys the current graph, if any; never fails. */
export function teardownNoiseSuppression(): void {
  const graph = current;
  current = null;
  if (graph) release(graph);
}

function createContext(): AudioContext {
  if (typeof AudioContext !== 'function' || typeof AudioWorkletNode !== 'function') {
    throw new Error('Web Audio with AudioWorklet is not available');
  }
  const context = new AudioContext({ sampleRate: NOISE_SUPPRESSION_SAMPLE_RATE, latencyHint: 'interactive' });
  if (context.sampleRate !== NOISE_SUPPRESSION_SAMPLE_RATE) {
    void context.close().catch(() => {});
    throw new Error(`the audio context runs at ${context.sampleRate} Hz instead of ${NOISE_SUPPRESSION_SAMPLE_RATE} Hz`);
  }
  return context;
}

async function started(context: AudioContext): Promise<void> {
  if (context.state === 'running') return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<void>((resolve) => (timer = setTimeout(resolve, CONTEXT_START_TIMEOUT_MS)));
  try {
    await Promise.race([context.resume(), timeout]);
  } finally {
    clearTimeout(timer);
  }
  if ((context.state as AudioContextState) !== 'running') {
    throw new Error(`the audio context did not start (state ${context.state})`);
  }
}

/** Stops a build whose graph was torn down or replaced while it waited. */
function stillCurrent(graph: Graph): void {
  if (current !== graph) throw new Error('the graph was replaced while it was being built');
}

// One "process" message from the worklet: clean the frame and send it back, transferring its buffer.
function cleanFrame(graph: Graph, message: unknown): void {
  if (typeof message !== 'object' || message === null) return;
  const { type, id, buffer } = message as { type?: unknown; id?: unknown; buffer?: unknown };
  const state = graph.denoiseState;
  const port = graph.worklet?.port;
  if (type !== 'process' || typeof id !== 'number' || !state || !port) return;
  if (!(buffer instanceof ArrayBuffer)) return;
  const frame = new Float32Array(buffer);
  for (let i = 0; i < frame.length; i++) frame[i] = clamp(frame[i] * 32768, -32768, 32767);
  try {
    state.processFrame(frame);
  } catch (error) {
    // Without answers the worklet plays every frame unprocessed; one line says why.
    console.warn('[RNNoise] frame processing failed; the microphone passes unprocessed:', error);
    graph.denoiseState = undefined;
    try {
      state.destroy();
    } catch {
      /* the state is unusable either way */
    }
    return;
  }
  for (let i = 0; i < frame.length; i++) frame[i] = clamp(frame[i] / 32768, -1, 1);
  port.postMessage({ type: 'processed', id, buffer: frame.buffer }, [frame.buffer]);
}

/** `value` limited to `low`…`high`; a value that is not a number becomes 0. */
function clamp(value: number, low: number, high: number): number {
  return value > high ? high : value < low ? low : value || 0;
}

function release(graph: Graph): void {
  const { denoiseState, context, source, worklet, destination } = graph;
  graph.denoiseState = graph.context = graph.source = graph.worklet = graph.destination = undefined;
  ignoreErrors(() => denoiseState?.destroy());
  if (worklet) {
    ignoreErrors(() => (worklet.port.onmessage = null));
    ignoreErrors(() => worklet.port.close());
  }
  ignoreErrors(() => source?.disconnect());
  ignoreErrors(() => worklet?.disconnect());
  ignoreErrors(() => destination?.disconnect());
  for (const track of destination?.stream.getTracks() ?? []) ignoreErrors(() => track.stop());
  if (context && context.state !== 'closed') ignoreErrors(() => void context.close().catch(() => {}));
}

function ignoreErrors(step: () => unknown): void {
  try {
    step();
  } catch {
    /* teardown never fails */
  }
}
