import { afterEach, describe, expect, it, vi } from 'vitest';
import createRnnoiseWasmModule from '@jitsi/rnnoise-wasm/dist/rnnoise.js';
import { noiseFrames, rnnoiseWasmBytes, serveRnnoiseWasm } from './testing/rnnoiseWasm';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

async function freshModule() {
  return import('./rnnoise');
}

describe('RNNoise wrapper (real binary)', () => {
  it('cleans each frame in place exactly as the library does', async () => {
    serveRnnoiseWasm();
    const { loadRnnoise } = await freshModule();
    const rnnoise = await loadRnnoise();
    expect(rnnoise.frameSize).toBe(480);
    const state = rnnoise.createDenoiseState();

    // The library called by hand on its own instance, one buffer for input and output.
    const lib = await createRnnoiseWasmModule({ wasmBinary: rnnoiseWasmBytes });
    const libState = lib._rnnoise_create(0);
    const buffer = lib._malloc(480 * 4);

    for (const frame of noiseFrames(120, 3000)) {
      const input = Float32Array.from(frame);
      const probability = state.processFrame(frame);
      lib.HEAPF32.set(input, buffer >> 2);
      const libProbability = lib._rnnoise_process_frame(libState, buffer, buffer);
      expect(frame).toEqual(lib.HEAPF32.slice(buffer >> 2, (buffer >> 2) + 480));
      expect(probability).toBe(libProbability);
      expect(frame).not.toEqual(input);
    }
    state.destroy();
  });

  it('refuses frames of another length and use after destruction; destroying twice is harmless', async () => {
    serveRnnoiseWasm();
    const { loadRnnoise } = await freshModule();
    const state = (await loadRnnoise()).createDenoiseState();
    expect(() => state.processFrame(new Float32Array(479))).toThrow('Expected frame size 480, but got 479');
    state.destroy();
    state.destroy();
    expect(() => state.processFrame(new Float32Array(480))).toThrow('This denoise state has already been destroyed.');
  });

  it('downloads the binary once for every load, and again after a failed download', async () => {
    serveRnnoiseWasm(404);
    const { loadRnnoise } = await freshModule();
    await expect(loadRnnoise()).rejects.toThrow('RNNoise could not be fetched (HTTP 404)');

    const fetchMock = serveRnnoiseWasm();
    const [a, b] = await Promise.all([loadRnnoise(), loadRnnoise()]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(a).not.toBe(b);
    const third = await loadRnnoise();
    expect(third.createDenoiseState().processFrame(new Float32Array(480))).toBeGreaterThanOrEqual(0);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});
