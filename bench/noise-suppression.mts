// Noise suppression on real sound, against its goals: speech from espeak-ng mixed by sox with stationary brown
// (fan-like) and white noise at 0 and 10 dB SNR is Chromium's fake microphone; the app's graph (built by Vite
// from web/voice, as in the app) runs on it and its output is recorded beside the raw microphone.
//
// Goals: noise in the pauses down by at least 15 dB, speech in the words within 3 dB, RNNoise's work under 5 %
// of one core. CPU is counted as CPU time, not wall time, so other work on the machine does not inflate it:
// RNNoise alone on the recorded frames, and the page's whole renderer with the graph against the same run
// without it (which adds the worklet, the messages and the extra audio context).
//
// Run: node_modules/.bin/tsx bench/noise-suppression.mts        (Debian's chromium, espeak-ng and sox)
import { join } from 'node:path';

import { audioOutput, decodeSamples, serveHarness, type HarnessApi } from '../tests/e2e/audio/harnessSite.ts';
import { analyse, formatFigures, makeNoisySpeech, SAMPLE_RATE } from '../tests/e2e/audio/noisySpeech.ts';
import { CHROMIUM_PATH, launchChromium } from '../tests/e2e/support/chromium.ts';

const dir = join(audioOutput, 'bench');
const sound = makeNoisySpeech(join(dir, 'sound'), [
  { noise: 'brown', snrDb: 0 },
  { noise: 'brown', snrDb: 10 },
  { noise: 'white', snrDb: 0 },
  { noise: 'white', snrDb: 10 },
]);
const seconds = sound.mic.length / SAMPLE_RATE + 1.5;
const site = await serveHarness(join(dir, 'site'), sound.micFile);

async function measure(noiseSuppression: boolean) {
  const browser = await launchChromium([
    '--use-fake-device-for-media-stream',
    '--use-fake-ui-for-media-stream',
    `--use-file-for-fake-audio-capture=${sound.micFile}%noloop`,
  ]);
  try {
    const page = await browser.newPage();
    await page.goto(site.origin + '/');
    await page.waitForFunction(() => 'audioHarness' in window);
    const cdp = await browser.newBrowserCDPSession();
    const rendererCpu = async () => {
      const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as { processInfo: { type: string; cpuTime: number }[] };
      return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
    };
    const before = await rendererCpu();
    const result = await page.evaluate((options) => (window as unknown as { audioHarness: HarnessApi }).audioHarness.run(options), {
      source: 'microphone' as const,
      seconds,
      noiseSuppression,
    });
    const runCpu = (await rendererCpu()) - before;
    let rnnoiseCpu = 0;
    let frames = 0;
    if (noiseSuppression) {
      const start = await rendererCpu();
      frames = (await page.evaluate(() => (window as unknown as { audioHarness: HarnessApi }).audioHarness.timeRnnoise())).frames;
      rnnoiseCpu = (await rendererCpu()) - start;
    }
    return { result, runCpu, rnnoiseCpu, frames };
  } finally {
    await browser.close();
  }
}

console.log(`espeak-ng speech in noise, ${(sound.mic.length / SAMPLE_RATE).toFixed(1)} s, Chromium ${CHROMIUM_PATH}`);
const on = await measure(true);
const off = await measure(false);
await site.close();

if (on.result.bypassed) throw new Error(`the graph fell back: ${on.result.diagnostics.join('; ')}`);
const analysis = analyse(sound, decodeSamples(on.result.raw), decodeSamples(on.result.out));
console.log(
  `graph built in ${on.result.buildSeconds.toFixed(2)} s; output ${((analysis.lagSamples / SAMPLE_RATE) * 1000).toFixed(0)} ms behind the microphone (graph and one media stream hop)`,
);
for (const line of formatFigures(analysis)) console.log(line);

const pct = (cpuSeconds: number, audioSeconds: number) => (100 * cpuSeconds) / audioSeconds;
const rnnoisePct = pct(on.rnnoiseCpu, (on.frames * 480) / SAMPLE_RATE);
const graphPct = pct(on.runCpu - off.runCpu, seconds);
console.log(
  `RNNoise: ${on.frames} frames (${((on.frames * 480) / SAMPLE_RATE).toFixed(1)} s of audio) in ${(on.rnnoiseCpu * 1000).toFixed(0)} ms of CPU = ${rnnoisePct.toFixed(1)} % of one core`,
);
console.log(
  `renderer over the run: ${on.runCpu.toFixed(2)} s CPU with the graph, ${off.runCpu.toFixed(2)} s without = graph ${graphPct.toFixed(1)} % of one core`,
);

const worstReduction = Math.min(...analysis.conditions.map((c) => c.noiseReductionDb));
const worstMedian = Math.min(...analysis.conditions.map((c) => c.medianReductionDb));
const worstSpeech = Math.max(...analysis.conditions.map((c) => Math.abs(c.speechChangeDb)));
const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');
console.log('\ngoal                                  measured (worst condition)');
console.log(
  `noise in the pauses down ≥ 15 dB      ${worstReduction.toFixed(1)} dB over all pause frames, ${worstMedian.toFixed(1)} dB the median frame: ${verdict(worstReduction >= 15)}`,
);
console.log(`speech within 3 dB                    ${worstSpeech.toFixed(1)} dB: ${verdict(worstSpeech <= 3)}`);
console.log(
  `RNNoise under 5 % of one core         ${rnnoisePct.toFixed(1)} % (whole graph ${graphPct.toFixed(1)} %): ${verdict(rnnoisePct < 5)}`,
);
