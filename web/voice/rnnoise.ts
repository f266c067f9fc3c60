import createRnnoiseWasmModule, { type RnnoiseWasmModule } from '@jitsi/rnnoise-wasm/dist/rnnoise.js';
import rnnoiseWasmUrl from '@jitsi/rnnoise-wasm/dist/rnnoise.wasm?url';

// RNNoise, the noise-suppression network, behind the small frame interface the audio graph uses: load an
// instance, create a denoise state, clean one frame of 480 samples in place, destroy the state.
//
// The WebAssembly binary is an asset of the front end, fetched and compiled on first use; every load makes a
// fresh instance (its own memory) from that compiled module.

/** Samples per frame: 10 ms at 48 kHz. */
export const RNNOISE_FRAME_SIZE = 480;

export interface DenoiseState {
  /** Cleans `frame` in place (samples in the 16-bit range); returns the voice probability, 0 to 1. */
  processFrame(frame: Float32Array): number;
  /** Frees the state and its buffers; a second call does nothing. */
  destroy(): void;
}

export interface Rnnoise {
  readonly frameSize: number;
  createDenoiseState(): DenoiseState;
}

let compiled: Promise<WebAssembly.Module> | null = null;

async function compileRnnoise(): Promise<WebAssembly.Module> {
  if (typeof WebAssembly !== 'object') throw new Error('WebAssembly is not available');
  const response = await fetch(rnnoiseWasmUrl);
  if (!response.ok) throw new Error(`RNNoise could not be fetched (HTTP ${response.status})`);
  return WebAssembly.compile(await response.arrayBuffer());
}

function compiledRnnoise(): Promise<WebAssembly.Module> {
  // A failed fetch or compile is not remembered: the next graph tries again.
  compiled ??= compileRnnoise().catch((error: unknown) => {
    compiled = null;
    throw error;
  });
  return compiled;
}

/** Loads a fresh RNNoise instance. */
export async function loadRnnoise(): Promise<Rnnoise> {
  const wasm = await compiledRnnoise();
  const module = await new Promise<RnnoiseWasmModule>((resolve, reject) => {
    createRnnoiseWasmModule({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), reject);
        return {};
      },
      onAbort: (what) => reject(new Error(`RNNoise stopped: ${String(what)}`)),
      print: () => {},
      printErr: (text) => console.warn('[RNNoise]', text),
    }).then(resolve, reject);
  });
  return {
    frameSize: RNNOISE_FRAME_SIZE,
    createDenoiseState: () => createDenoiseState(module),
  };
}

function createDenoiseState(module: RnnoiseWasmModule): DenoiseState {
  const bytes = RNNOISE_FRAME_SIZE * Float32Array.BYTES_PER_ELEMENT;
  const state = module._rnnoise_create(0);
  const input = module._malloc(bytes);
  const output = module._malloc(bytes);
  if (!state || !input || !output) {
    if (state) module._rnnoise_destroy(state);
    if (input) module._free(input);
    if (output) module._free(output);
    throw new Error('Failed to allocate DenoiseState or PCM buffers.');
  }
  let destroyed = false;
  return {
    processFrame(frame) {
      if (destroyed) throw new Error('This denoise state has already been destroyed.');
      if (frame.length !== RNNOISE_FRAME_SIZE) {
        throw new Error(`Expected frame size ${RNNOISE_FRAME_SIZE}, but got ${frame.length}`);
      }
      // The heap view is replaced when the instance's memory grows, so it is read afresh for every frame.
      module.HEAPF32.set(frame, input >> 2);
      const voiceProbability = module._rnnoise_process_frame(state, output, input);
      frame.set(module.HEAPF32.subarray(output >> 2, (output >> 2) + RNNOISE_FRAME_SIZE));
      return voiceProbability;
    },
    destroy() {
      if (destroyed) return;
      destroyed = true;
      module._rnnoise_destroy(state);
      module._free(input);
      module._free(output);
    },
  };
}
