// The noise-suppression graph on real sound in Chromium: espeak-ng speech in brown and white noise is the fake
// microphone; the graph's output is recorded beside the raw microphone and measured. The bounds are generous
// (the machine is shared); bench/noise-suppression.mts prints the figures against the goals.
import { cpSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { audioOutput, runInChromium, serveHarness, type ChromiumRun, type HarnessApi } from '../audio/harnessSite';
import { analyse, formatFigures, makeNoisySpeech, type Analysis, type NoisySpeech } from '../audio/noisySpeech';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { launchChromium } from '../support/chromium';

const dir = join(audioOutput, 'browser');
let sound: NoisySpeech;
let site: StaticSite;
let run: ChromiumRun;
let analysis: Analysis;

beforeAll(async () => {
  sound = makeNoisySpeech(
    join(dir, 'sound'),
    [
      { noise: 'brown', snrDb: 0 },
      { noise: 'white', snrDb: 10 },
    ],
    2,
  );
  site = await serveHarness(join(dir, 'site'), sound.micFile);
  run = await runInChromium(site.origin, sound.micFile, {
    source: 'microphone',
    seconds: sound.mic.length / 48000 + 1.5,
    noiseSuppression: true,
  });
  analysis = analyse(sound, run.raw, run.out);
  console.log(
    [
      `[noise suppression, Chromium] lag ${((analysis.lagSamples / 48000) * 1000).toFixed(0)} ms, graph built in ${run.result.buildSeconds.toFixed(2)} s`,
      ...formatFigures(analysis),
      `RNNoise: ${run.timing.frames} frames in ${run.timing.ms.toFixed(0)} ms`,
    ].join('\n'),
  );
}, 120_000);

afterAll(async () => {
  await site?.close();
});

describe('noise suppression in Chromium, on espeak-ng speech in noise', () => {
  it('runs the graph on the fake microphone without falling back', () => {
    expect(run.result.diagnostics).toEqual([]);
    expect(run.result.bypassed).toBe(false);
    expect(run.result.sampleRate).toBe(48000);
    expect(run.console.filter((line) => line.startsWith('pageerror'))).toEqual([]);
    // The microphone is the fixture as it is, found in the recording.
    expect(Math.abs(analysis.micGainDb)).toBeLessThan(1);
  });

  it('takes the noise in the pauses down and keeps the words at their level', () => {
    for (const c of analysis.conditions) {
      const name = `${c.condition.noise} ${c.condition.snrDb} dB`;
      expect(c.pauseFrames, name).toBeGreaterThan(100);
      expect(c.wordFrames, name).toBeGreaterThan(400);
      // A typical pause loses at least the goal's 15 dB. Frames the page answers too late go out unprocessed
      // (by design, so the audio never waits); on a busy machine a few do, and they weigh heavily in the pauses'
      // overall level, so that is only held to a few dB here (the benchmark prints it).
      expect(c.medianReductionDb, name).toBeGreaterThan(15);
      expect(c.leakedFrames, name).toBeLessThan(c.pauseFrames / 5);
      expect(c.noiseReductionDb, name).toBeGreaterThan(3);
      expect(Math.abs(c.speechChangeDb), name).toBeLessThan(3);
    }
  });

  it('cleans a frame in well under its 10 ms', () => {
    expect(run.timing.frames).toBeGreaterThan(1500);
    expect(run.timing.ms / run.timing.frames).toBeLessThan(2);
  });

  it('falls back to the raw microphone, saying why, when the worklet script cannot be loaded', async () => {
    const broken = join(dir, 'site-without-worklet');
    rmSync(broken, { recursive: true, force: true });
    cpSync(join(dir, 'site'), broken, { recursive: true });
    rmSync(join(broken, 'rnnoise-worklet.js'));
    // The static server answers the missing script with the page, as the app's host does for unknown paths.
    const brokenSite = await serveStatic(broken);
    const browser = await launchChromium();
    try {
      const page = await browser.newPage();
      await page.goto(brokenSite.origin + '/');
      await page.waitForFunction(() => 'audioHarness' in window);
      const result = await page.evaluate(() => (window as unknown as { audioHarness: HarnessApi }).audioHarness.probe());
      expect(result.bypassed).toBe(true);
      expect(result.diagnostics).toHaveLength(1);
      expect(result.diagnostics[0]).toMatch(/^\[RNNoise\] AudioWorklet başlatılamadı, bypass: \S/);
    } finally {
      await browser.close();
      await brokenSite.close();
    }
  });
});
