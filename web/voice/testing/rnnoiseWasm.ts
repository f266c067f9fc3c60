import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { vi } from 'vitest';

// Tests run the real RNNoise binary: `fetch` answers the wasm asset's address with the file from the package.

export const rnnoiseWasmBytes = readFileSync(createRequire(import.meta.url).resolve('@jitsi/rnnoise-wasm/dist/rnnoise.wasm'));

/** Replaces `fetch` with one that serves the RNNoise binary, or `status` when given; returns the mock. */
export function serveRnnoiseWasm(status = 200) {
  const fetchMock = vi.fn(async (url: string | URL | Request) => {
    if (!String(url).endsWith('.wasm')) throw new Error(`unexpected fetch ${String(url)}`);
    return status === 200
      ? new Response(rnnoiseWasmBytes, { headers: { 'Content-Type': 'application/wasm' } })
      : new Response('', { status });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

/** Deterministic white noise in the 16-bit range. */
export function noiseFrames(count: number, amplitude: number, seed = 1): Float32Array[] {
  let x = seed >>> 0;
  const next = () => {
    // mulberry32
    x = (x + 0x6d2b79f5) >>> 0;
    let t = Math.imul(x ^ (x >>> 15), 1 | x);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296 - 0.5;
  };
  return Array.from({ length: count }, () => Float32Array.from({ length: 480 }, () => next() * 2 * amplitude));
}
