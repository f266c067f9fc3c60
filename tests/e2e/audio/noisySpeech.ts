// Real sound for the noise-suppression measurements: speech from espeak-ng, mixed by sox with stationary
// brown (fan-like) or white noise at a given signal-to-noise ratio, and the analysis of what the graph made
// of it: the noise level in the pauses and the speech level in the words, before and after.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export const SAMPLE_RATE = 48000;
const FRAME = 480; // 10 ms

export type NoiseKind = 'brown' | 'white';

export interface Condition {
  noise: NoiseKind;
  /** Speech level in the words over the noise level, in dB. */
  snrDb: number;
}

export interface Segment {
  condition: Condition;
  /** First sample of the segment in the microphone file. */
  start: number;
}

export interface NoisySpeech {
  /** The microphone's sound: one segment per condition, each the same speech in its own noise. */
  micFile: string;
  mic: Float32Array;
  /** The speech of one segment, without noise. */
  speech: Float32Array;
  segments: Segment[];
  /** Per 10 ms frame of a segment: a word (the speech within 30 dB of its loudest frame). */
  words: boolean[];
  /** Per frame of a segment: a pause (silent speech, 100 ms from any sound, after the first second). */
  pauses: boolean[];
}

const SENTENCES = [
  'The quick brown fox jumps over the lazy dog.',
  'Noise suppression keeps the voice clear while the fan keeps running.',
  'Seven, eight, nine, ten.',
];

function sox(args: string[]): void {
  execFileSync('sox', args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

/** Mono 16-bit or float WAV to float samples. */
export function readWav(path: string): Float32Array {
  const b = readFileSync(path);
  let format = 0;
  let bits = 0;
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('ascii', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      format = b.readUInt16LE(at + 8);
      bits = b.readUInt16LE(at + 22);
      if (b.readUInt16LE(at + 10) !== 1 || b.readUInt32LE(at + 12) !== SAMPLE_RATE) throw new Error(`${path}: not mono ${SAMPLE_RATE} Hz`);
    } else if (id === 'data') {
      const data = b.subarray(at + 8, at + 8 + size);
      if (format === 1 && bits === 16) return Float32Array.from({ length: data.length / 2 }, (_, i) => data.readInt16LE(i * 2) / 32768);
      if (format === 3 && bits === 32) return Float32Array.from({ length: data.length / 4 }, (_, i) => data.readFloatLE(i * 4));
      throw new Error(`${path}: unsupported sample format ${format}/${bits}`);
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data`);
}

export function frameEnergies(x: Float32Array, offset = 0, frames = Math.floor((x.length - offset) / FRAME)): Float64Array {
  const e = new Float64Array(frames);
  for (let f = 0; f < frames; f++) {
    let sum = 0;
    for (let i = offset + f * FRAME, end = i + FRAME; i < end; i++) {
      const v = i >= 0 && i < x.length ? x[i] : 0;
      sum += v * v;
    }
    e[f] = sum / FRAME;
  }
  return e;
}

const db = (meanSquare: number) => 10 * Math.log10(meanSquare + 1e-20);

/** Mean-square level (dBFS) of `x` over the masked frames, read from `offset` on. */
function level(x: Float32Array, offset: number, mask: boolean[], usable: (frame: number) => boolean): { db: number; frames: number } {
  let sum = 0;
  let frames = 0;
  const e = frameEnergies(x, offset, mask.length);
  for (let f = 0; f < mask.length; f++) {
    if (!mask[f] || !usable(f)) continue;
    sum += e[f];
    frames++;
  }
  return { db: db(sum / Math.max(frames, 1)), frames };
}

/**
 * Writes the speech, the noises and the microphone file into `dir` (made if missing) and reads them back.
 * The SNR compares the speech level in its words with the noise's overall level.
 */
export function makeNoisySpeech(dir: string, conditions: Condition[], sentences = SENTENCES.length): NoisySpeech {
  mkdirSync(dir, { recursive: true });
  const ssml = `<speak>${SENTENCES.slice(0, sentences).join(' <break time="800ms"/> ')}</speak>`;
  execFileSync('espeak-ng', ['-v', 'en-us', '-s', '150', '-m', '-w', join(dir, 'speech-22k.wav'), ssml]);
  // 48 kHz, peaks at -12 dBFS so that even 0 dB SNR leaves headroom; 1.2 s before the speech (the noise alone,
  // which RNNoise needs to hear first) and 0.6 s after it.
  const speechFile = join(dir, 'speech.wav');
  sox([
    join(dir, 'speech-22k.wav'),
    '-r',
    String(SAMPLE_RATE),
    '-c',
    '1',
    '-b',
    '16',
    speechFile,
    'rate',
    '-v',
    String(SAMPLE_RATE),
    'gain',
    '-n',
    '-12',
    'pad',
    '1.2',
    '0.6',
  ]);
  const speech = readWav(speechFile);
  const energies = frameEnergies(speech);
  const loudest = Math.max(...energies);
  const words = [...energies].map((e) => e > loudest * 1e-3);
  const silent = [...energies].map((e) => e < loudest * 1e-6);
  const margin = 10;
  const pauses = silent.map((_, f) => {
    if (f < 100) return false;
    for (let k = Math.max(0, f - margin); k <= Math.min(silent.length - 1, f + margin); k++) if (!silent[k]) return false;
    return true;
  });
  const speechWordsDb = level(speech, 0, words, () => true).db;

  const seconds = (speech.length / SAMPLE_RATE).toFixed(4);
  const segmentFiles: string[] = [];
  conditions.forEach((condition, i) => {
    const noiseFile = join(dir, `${condition.noise}.wav`);
    // -R: the same noise on every run.
    sox([
      '-R',
      '-n',
      '-r',
      String(SAMPLE_RATE),
      '-c',
      '1',
      '-b',
      '16',
      noiseFile,
      'synth',
      seconds,
      `${condition.noise}noise`,
      'vol',
      '0.5',
    ]);
    const noiseDb = db(frameEnergies(readWav(noiseFile)).reduce((s, e) => s + e, 0) / Math.floor(speech.length / FRAME));
    const gain = 10 ** ((speechWordsDb - condition.snrDb - noiseDb) / 20);
    const segmentFile = join(dir, `segment-${i}.wav`);
    sox(['-m', '-v', '1', speechFile, '-v', gain.toFixed(6), noiseFile, '-b', '16', segmentFile]);
    segmentFiles.push(segmentFile);
  });
  const micFile = join(dir, 'microphone.wav');
  if (segmentFiles.length === 1) sox([segmentFiles[0], micFile]);
  else sox([...segmentFiles, micFile]);
  return {
    micFile,
    mic: readWav(micFile),
    speech,
    segments: conditions.map((condition, i) => ({ condition, start: i * speech.length })),
    words,
    pauses,
  };
}

/** The lag (samples) at which `y` best matches `x`: y[n + lag] ≈ x[n], searched in [from, to]. */
function bestLag(x: Float32Array, y: Float32Array, from: number, to: number, at: number[], frame = FRAME): number {
  let best = from;
  let bestScore = -Infinity;
  for (let lag = from; lag <= to; lag++) {
    let score = 0;
    for (const start of at) {
      for (let i = start, end = start + frame; i < end; i++) {
        const j = i + lag;
        if (j >= 0 && j < y.length) score += x[i] * y[j];
      }
    }
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

/** Frame lag of `y` against `x` from their log-energy envelopes (normalised correlation), in [from, to] frames. */
function envelopeLag(x: Float32Array, y: Float32Array, from: number, to: number): number {
  const ex = [...frameEnergies(x)].map((e) => Math.log10(e + 1e-10));
  const ey = [...frameEnergies(y)].map((e) => Math.log10(e + 1e-10));
  const mean = (a: number[]) => a.reduce((s, v) => s + v, 0) / a.length;
  const mx = mean(ex);
  const my = mean(ey);
  let best = from;
  let bestScore = -Infinity;
  for (let lag = from; lag <= to; lag++) {
    let sxy = 0;
    let sxx = 0;
    let syy = 0;
    let n = 0;
    for (let f = 0; f < ex.length; f++) {
      const g = f + lag;
      if (g < 0 || g >= ey.length) continue;
      const a = ex[f] - mx;
      const b = ey[g] - my;
      sxy += a * b;
      sxx += a * a;
      syy += b * b;
      n++;
    }
    if (n < ex.length / 2) continue;
    const score = sxy / Math.sqrt(sxx * syy + 1e-20);
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

export interface ConditionFigures {
  condition: Condition;
  pauseFrames: number;
  wordFrames: number;
  /** Noise level in the pauses: what the microphone gave, what the graph gave. */
  noiseInDb: number;
  noiseOutDb: number;
  noiseReductionDb: number;
  /** The median pause frame's reduction: what a typical pause sounds like, whatever a few frames did. */
  medianReductionDb: number;
  /** Pause frames taken down by less than 6 dB: frames that went out unprocessed. */
  leakedFrames: number;
  /** Speech level in the words: the clean speech (as the microphone gave it), the noisy input, the output. */
  speechDb: number;
  speechInDb: number;
  speechOutDb: number;
  speechChangeDb: number;
}

export interface Analysis {
  /** Where the microphone file starts in the recording (samples; negative when the recording started later). */
  micOffset: number;
  /** How far the graph's output runs behind its input (samples; the most of any segment). */
  lagSamples: number;
  /** Level of the recorded microphone against the file (dB; 0 when the microphone passes the file as it is). */
  micGainDb: number;
  conditions: ConditionFigures[];
}

/**
 * Figures per condition from a recording of the raw microphone and the graph's output (sample-aligned with
 * each other, as the harness's tap records them). Each segment is found in the recording on its own, so audio
 * the capture dropped on a busy machine shifts nothing but its own segment.
 */
export function analyse(sound: NoisySpeech, raw: Float32Array, out: Float32Array): Analysis {
  // Where the file sits in the recording, from the envelopes. The segments share their speech, so the search
  // stays within 4 s of the recording's start, less than a segment.
  const reach = Math.min(4 * SAMPLE_RATE, sound.speech.length - SAMPLE_RATE) / FRAME;
  const coarse = envelopeLag(sound.mic, raw, -reach, reach) * FRAME;

  // The output is usable from 300 ms after it started (the first frames come from a freshly started graph).
  const firstOut = out.findIndex((v) => v !== 0);
  const outFrom = firstOut < 0 ? Infinity : firstOut + 0.3 * SAMPLE_RATE;

  let micGainDb = 0;
  const placed = sound.segments.map(({ condition, start }, i) => {
    // The segment near where the file's start puts it (within 500 ms), then to the sample on its loud frames.
    const segment = sound.mic.subarray(start, start + sound.speech.length);
    const near = Math.round((coarse + start) / FRAME);
    const segmentCoarse = envelopeLag(segment, raw, near - 50, near + 50) * FRAME;
    const loud = loudFrames(segment, segmentCoarse, raw.length, 20);
    const rawAt = bestLag(segment, raw, segmentCoarse - FRAME, segmentCoarse + FRAME, loud);
    // How far the output trails the input: up to 250 ms, found on the words.
    const lag = bestLag(
      raw,
      out,
      0,
      SAMPLE_RATE / 4,
      loud.map((f) => f + rawAt).filter((f) => f >= 0 && f + FRAME <= raw.length),
    );
    const outAt = rawAt + lag;
    const usable = (f: number) =>
      rawAt + f * FRAME >= 0 &&
      (f + 1) * FRAME + rawAt <= raw.length &&
      outAt + f * FRAME >= outFrom &&
      outAt + (f + 1) * FRAME <= out.length;
    if (i === 0) {
      const whole = Array(sound.words.length).fill(true);
      micGainDb = level(raw, rawAt, whole, usable).db - level(segment, 0, whole, usable).db;
    }
    return { condition, start, rawAt, lag, outAt, segment, usable };
  });

  const conditions = placed.map(({ condition, rawAt, outAt, usable }) => {
    const noiseIn = level(raw, rawAt, sound.pauses, usable);
    const noiseOut = level(out, outAt, sound.pauses, usable);
    const speechIn = level(raw, rawAt, sound.words, usable);
    const speechOut = level(out, outAt, sound.words, usable);
    const speechDb = level(sound.speech, 0, sound.words, usable).db + micGainDb;
    const before = frameEnergies(raw, rawAt, sound.pauses.length);
    const after = frameEnergies(out, outAt, sound.pauses.length);
    const reductions = sound.pauses
      .map((pause, f) => (pause && usable(f) ? db(before[f]) - db(after[f]) : NaN))
      .filter((r) => !Number.isNaN(r))
      .sort((a, b) => a - b);
    return {
      condition,
      pauseFrames: noiseIn.frames,
      wordFrames: speechIn.frames,
      noiseInDb: noiseIn.db,
      noiseOutDb: noiseOut.db,
      noiseReductionDb: noiseIn.db - noiseOut.db,
      medianReductionDb: reductions.length ? reductions[Math.floor(reductions.length / 2)] : 0,
      leakedFrames: reductions.filter((r) => r < 6).length,
      speechDb,
      speechInDb: speechIn.db,
      speechOutDb: speechOut.db,
      speechChangeDb: speechOut.db - speechDb,
    };
  });
  return {
    micOffset: placed[0].rawAt - placed[0].start,
    lagSamples: Math.max(...placed.map((p) => p.lag)),
    micGainDb,
    conditions,
  };
}

/** Starts of up to `count` of the loudest frames of `mic` that lie inside the recording at `offset`. */
function loudFrames(mic: Float32Array, offset: number, recorded: number, count: number): number[] {
  const e = frameEnergies(mic);
  return [...e.keys()]
    .filter((f) => f * FRAME + offset >= 0 && (f + 1) * FRAME + offset <= recorded)
    .sort((a, b) => e[b] - e[a])
    .slice(0, count)
    .map((f) => f * FRAME);
}

export function describeCondition({ noise, snrDb }: Condition): string {
  return `${noise} noise, ${snrDb} dB SNR`;
}

/** One line per condition, for test logs and the benchmark. */
export function formatFigures(analysis: Analysis): string[] {
  const f = (v: number) => (v >= 0 ? '+' : '') + v.toFixed(1);
  return analysis.conditions.map(
    (c) =>
      `${describeCondition(c.condition).padEnd(24)} pauses ${c.noiseInDb.toFixed(1)} → ${c.noiseOutDb.toFixed(1)} dBFS ` +
      `(down ${c.noiseReductionDb.toFixed(1)} dB, median frame ${c.medianReductionDb.toFixed(1)} dB, ` +
      `${c.leakedFrames}/${c.pauseFrames} frames unprocessed); words ${c.speechDb.toFixed(1)} clean, ` +
      `${c.speechInDb.toFixed(1)} noisy → ${c.speechOutDb.toFixed(1)} dBFS (${f(c.speechChangeDb)} dB, ${c.wordFrames} frames)`,
  );
}
