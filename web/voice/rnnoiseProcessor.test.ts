import { beforeAll, describe, expect, it } from 'vitest';

// The worklet processor lives in web/public (served as it is); outside a worklet scope its base class is the
// global AudioWorkletProcessor, which gives each instance a port as the platform would.

interface Posted {
  message: { type: string; id: number; buffer: ArrayBuffer };
  transfer: Transferable[];
}

class FakePort {
  posted: Posted[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: Posted['message'], transfer: Transferable[] = []) {
    this.posted.push({ message, transfer });
  }
  deliver(data: unknown) {
    this.onmessage?.({ data });
  }
}

interface Processor {
  port: FakePort;
  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
}

let Processor: new () => Processor;
let FRAME = 0;

beforeAll(async () => {
  (globalThis as Record<string, unknown>).AudioWorkletProcessor = class {
    port = new FakePort();
  };
  const mod = await import('../public/rnnoise-processor.js');
  Processor = mod.RNNoiseProcessor as unknown as new () => Processor;
  FRAME = mod.FRAME_SIZE;
  expect([mod.FRAME_SIZE, mod.TARGET_DELAY_FRAMES, mod.MAX_PENDING_FRAMES]).toEqual([480, 2, 6]);
});

const QUANTUM = 128;

/** Runs `processor` over `input` in render quanta and returns what it played. */
function run(processor: Processor, input: Float32Array, afterQuantum?: (end: number) => void): Float32Array {
  const output = new Float32Array(input.length);
  for (let start = 0; start < input.length; start += QUANTUM) {
    const out = new Float32Array(QUANTUM);
    expect(processor.process([[input.subarray(start, start + QUANTUM)]], [[out]])).toBe(true);
    output.set(out.subarray(0, Math.min(QUANTUM, input.length - start)), start);
    afterQuantum?.(start + QUANTUM);
  }
  return output;
}

/** Sample n carries the value n + 1, so every sample says where it came from. */
function ramp(length: number): Float32Array {
  return Float32Array.from({ length }, (_, n) => n + 1);
}

/** Answers a posted frame the way the page does, marking its samples as processed (negated). */
function answer(port: FakePort, posted: Posted) {
  const samples = new Float32Array(posted.message.buffer).map((v) => -v);
  port.deliver({ type: 'processed', id: posted.message.id, buffer: samples.buffer });
}

/** The non-silent stretch of `output`, checked to hold whole frames in order; each frame's kind. */
function framesPlayed(output: Float32Array): { lag: number; maxLag: number; kinds: ('processed' | 'unprocessed')[] } {
  const first = output.findIndex((v) => v !== 0);
  let maxLag = first;
  const kinds: ('processed' | 'unprocessed')[] = [];
  let expected = 1;
  let i = first;
  while (i >= 0 && i + FRAME <= output.length) {
    if (output[i] === 0) {
      i++; // silence inserted while the frame due was not ready
      continue;
    }
    const sign = Math.sign(output[i]);
    maxLag = Math.max(maxLag, i - (expected - 1));
    for (let k = 0; k < FRAME; k++) expect(output[i + k]).toBe(sign * (expected + k));
    kinds.push(sign < 0 ? 'processed' : 'unprocessed');
    expected += FRAME;
    i += FRAME;
  }
  return { lag: first, maxLag, kinds };
}

describe('RNNoiseProcessor', () => {
  it('sends each full frame once, with a transferred copy, and plays answered frames in order', () => {
    const processor = new Processor();
    const port = processor.port;
    const output = run(processor, ramp(FRAME * 8), () => {
      // The page answers everything it has been sent before the next render quantum.
      for (const posted of port.posted.splice(0)) {
        expect(posted.transfer).toEqual([posted.message.buffer]);
        expect(posted.message.buffer.byteLength).toBe(FRAME * 4);
        answer(port, posted);
      }
    });
    const { lag, maxLag, kinds } = framesPlayed(output);
    // Prompt answers: about one frame plus the wait for the next quantum, never more than three frames.
    expect(lag).toBeGreaterThanOrEqual(FRAME);
    expect(maxLag).toBeLessThanOrEqual(3 * FRAME);
    expect(kinds.length).toBeGreaterThanOrEqual(4);
    expect(kinds.every((k) => k === 'processed')).toBe(true);
  });

  it('plays a frame unprocessed once two more frames are queued behind it, and drops its late answer', () => {
    const processor = new Processor();
    const port = processor.port;
    const held: Posted[] = [];
    const output = run(processor, ramp(FRAME * 10), () => {
      for (const posted of port.posted.splice(0)) {
        // Frame 1 is answered only after it has been played; all others at once.
        if (posted.message.id === 1) held.push(posted);
        else answer(port, posted);
      }
      if (held.length && (processor as unknown as { _nextOutputFrameId: number })._nextOutputFrameId > 1) {
        answer(port, held.pop()!);
      }
    });
    const { lag, maxLag, kinds } = framesPlayed(output);
    expect(kinds.slice(0, 4)).toEqual(['processed', 'unprocessed', 'processed', 'processed']);
    // The wait for frame 1 grew the lag to the full three frames, and it stays there.
    expect(lag).toBeLessThan(3 * FRAME);
    expect(maxLag).toBe(3 * FRAME);
    const state = processor as unknown as { _pending: number; _readyFrames: Map<number, unknown>; _fallbackFrames: Map<number, unknown> };
    expect(held).toEqual([]);
    expect(state._pending).toBe(0);
    expect(state._readyFrames.has(1)).toBe(false);
    expect(state._fallbackFrames.has(1)).toBe(false);
  });

  it('without any answer plays the input exactly three frames late, all unprocessed', () => {
    const processor = new Processor();
    const input = ramp(FRAME * 12);
    const output = run(processor, input);
    const { lag, kinds } = framesPlayed(output);
    expect(lag).toBe(3 * FRAME);
    expect(kinds.every((k) => k === 'unprocessed')).toBe(true);
    // Six frames were sent; from the seventh on, frames play without being sent.
    expect(processor.port.posted.map((p) => p.message.id)).toEqual([0, 1, 2, 3, 4, 5]);
  });

  it('sends nothing while toggled off and resumes when toggled on', () => {
    const processor = new Processor();
    processor.port.deliver({ type: 'toggle', enabled: false });
    run(processor, ramp(FRAME * 3));
    expect(processor.port.posted).toEqual([]);
    processor.port.deliver({ type: 'toggle', enabled: true });
    run(processor, ramp(FRAME * 2));
    expect(processor.port.posted.map((p) => p.message.id)).toEqual([3, 4]);
  });

  it('ignores answers that are not for a waiting frame or not a whole frame', () => {
    const processor = new Processor();
    const port = processor.port;
    run(processor, ramp(FRAME * 2));
    const state = processor as unknown as { _pending: number; _readyFrames: Map<number, unknown> };
    expect(state._pending).toBe(2);
    port.deliver({ type: 'processed', id: 7, buffer: new Float32Array(FRAME).buffer }); // never sent
    port.deliver({ type: 'processed', id: 0, buffer: new Float32Array(12).buffer }); // not a frame
    port.deliver({ type: 'processed', id: '1', buffer: new Float32Array(FRAME).buffer });
    port.deliver(null);
    port.deliver({ type: 'unknown' });
    expect(state._readyFrames.size).toBe(0);
    expect(state._pending).toBe(0);
  });

  it('stays alive and silent without an input or an output channel', () => {
    const processor = new Processor();
    const out = new Float32Array(QUANTUM);
    expect(processor.process([[]], [[out]])).toBe(true);
    expect(processor.process([], [[out]])).toBe(true);
    expect(processor.process([[new Float32Array(QUANTUM).fill(1)]], [[]])).toBe(true);
    expect(out.every((v) => v === 0)).toBe(true);
    expect(processor.port.posted).toEqual([]);
  });
});
