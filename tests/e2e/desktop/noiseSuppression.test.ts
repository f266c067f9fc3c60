// Noise suppression inside the desktop app's web view (WebKitGTK: microphone capture and Web Audio, no WebRTC).
// A private PulseAudio server gives the app a speaker and a microphone that plays espeak-ng speech in brown noise.
//
// - The production app serves the worklet files, and its content policy lets them and WebAssembly run.
// - The graph itself comes from the harness page (tests/e2e/audio), built like the app and served through the
//   host's development mode: without a user's gesture WebKit keeps audio contexts suspended and the graph falls
//   back with a diagnostic; after a click it starts and cleans the microphone.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { audioOutput, decodeSamples, serveHarness, type HarnessApi, type HarnessResult } from '../audio/harnessSite';
import { analyse, formatFigures, makeNoisySpeech, type NoisySpeech } from '../audio/noisySpeech';
import type { StaticSite } from '../support/staticServer';
import { type DesktopApp, launchDesktopApp, stopDisplay } from './launch';
import { startPulseAudio, type PulseAudio } from './pulseAudio';

const dir = join(audioOutput, 'desktop');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

let pulse: PulseAudio;
let sound: NoisySpeech;
let site: StaticSite;

beforeAll(async () => {
  pulse = await startPulseAudio();
  sound = makeNoisySpeech(join(dir, 'sound'), [{ noise: 'brown', snrDb: 0 }], 2);
  site = await serveHarness(join(dir, 'site'), sound.micFile);
});

afterAll(async () => {
  await site?.close();
  await pulse?.close();
  stopDisplay();
});

async function withApp(args: string[], env: Record<string, string>, body: (app: DesktopApp) => Promise<void>) {
  const app = await launchDesktopApp({ serviceOrigin: 'http://127.0.0.1:4999', args, env: { PULSE_SERVER: pulse.server, ...env } });
  try {
    await app.session.setScriptTimeout(60_000);
    await body(app);
  } finally {
    await app.close();
  }
}

describe('noise suppression in the desktop web view', () => {
  it('serves the worklet files from the app, and the production policy lets them and WebAssembly run', async () => {
    await withApp([], {}, async (app) => {
      const found = await app.session.executeAsync<Record<string, unknown>>(
        `const done = arguments[0];
         (async () => {
           const policy = (await fetch('/')).headers.get('content-security-policy');
           const types = [];
           for (const path of ['/rnnoise-worklet.js', '/rnnoise-processor.js']) {
             const r = await fetch(path);
             types.push(r.status + ' ' + r.headers.get('content-type'));
           }
           const context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
           await context.audioWorklet.addModule('/rnnoise-worklet.js');
           new AudioWorkletNode(context, 'rnnoise-processor', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
           const rate = context.sampleRate;
           await context.close();
           // The smallest valid module: compiling it is what the policy allows or refuses.
           await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
           return { policy, types, rate };
         })().then(done, (error) => done({ error: String(error) }));`,
      );
      expect(found.error).toBeUndefined();
      expect(found.types).toEqual([expect.stringMatching(/^200 text\/javascript/), expect.stringMatching(/^200 text\/javascript/)]);
      expect(found.rate).toBe(48000);
      // WebAssembly is allowed by 'wasm-unsafe-eval' alone: no general eval in production.
      expect(found.policy).toMatch(/script-src 'self' 'wasm-unsafe-eval'( 'sha256-[^']+')*;/);
    });
  });

  // A real-time measurement: frames the page's busy main thread delivers late go out unprocessed (by design),
  // so one run on a machine busy with other work may miss the goal; a second run must then meet it.
  it('falls back without a gesture and, after a click, cleans the microphone', { retry: 1 }, async () => {
    await withApp(['--dev'], { VESMARO_DEV_URL: site.origin }, async (app) => {
      const harness = (call: string) =>
        app.session.executeAsync<unknown>(
          `const done = arguments[0]; window.audioHarness.${call}.then(done, (e) => done({ error: String(e) }));`,
          [],
          30_000,
        );
      for (let tries = 0; !(await app.execute<boolean>('return "audioHarness" in window')); tries++) {
        if (tries > 100) throw new Error('the harness page did not load');
        await sleep(100);
      }

      // No gesture yet: WebKit does not start the graph's audio context, and the graph says so.
      const probe = (await harness('probe()')) as Awaited<ReturnType<HarnessApi['probe']>>;
      expect(probe.bypassed).toBe(true);
      expect(probe.diagnostics).toHaveLength(1);
      expect(probe.diagnostics[0]).toContain('[RNNoise] AudioWorklet başlatılamadı, bypass:');
      expect(probe.diagnostics[0]).toContain('the audio context did not start (state suspended)');

      // A click lets the page's audio start, as joining a voice channel does.
      await app.execute(
        `const b = document.createElement('button');
         b.id = 'start-audio'; b.textContent = 'start';
         b.style.cssText = 'position:fixed;left:10px;top:10px;width:120px;height:40px';
         b.onclick = () => new AudioContext().resume();
         document.body.append(b);`,
      );
      await app.session.click(await app.session.find('#start-audio'));

      const seconds = sound.mic.length / 48000 + 2;
      await app.execute(
        `window.audioHarness.run(arguments[0]).then((r) => (window.harnessResult = r), (e) => (window.harnessResult = { error: String(e) }));`,
        [{ source: 'microphone', seconds, noiseSuppression: true }],
      );
      // The microphone plays the fixture from the moment the harness has connected it.
      let player: ReturnType<PulseAudio['play']> | undefined;
      const deadline = Date.now() + (seconds + 30) * 1000;
      let result: (HarnessResult & { error?: string }) | null = null;
      let step = '';
      while (!result) {
        if (Date.now() > deadline) throw new Error(`the harness run did not finish (at ${step})`);
        step = await app.execute<string>('return window.audioHarness.progress()');
        if (!player && !['idle', 'recorder context', 'recorder start', 'microphone'].includes(step)) player = pulse.play(sound.micFile);
        result = await app.execute('return window.harnessResult ?? null');
        if (!result) await sleep(player ? 500 : 50);
      }
      player?.stop();
      expect(result.error).toBeUndefined();
      expect(result.diagnostics).toEqual([]);
      expect(result.bypassed).toBe(false);

      const analysis = analyse(sound, decodeSamples(result.raw), decodeSamples(result.out));
      const timing = (await harness('timeRnnoise()')) as { frames: number; ms: number };
      console.log(
        [
          `[noise suppression, desktop web view] lag ${((analysis.lagSamples / 48000) * 1000).toFixed(0)} ms, graph built in ${result.buildSeconds.toFixed(2)} s`,
          ...formatFigures(analysis),
          `RNNoise: ${timing.frames} frames in ${timing.ms.toFixed(0)} ms`,
        ].join('\n'),
      );
      const [c] = analysis.conditions;
      expect(c.pauseFrames).toBeGreaterThan(100);
      expect(c.wordFrames).toBeGreaterThan(400);
      // As in Chromium: the typical pause meets the goal; late frames that went out unprocessed are few.
      expect(c.medianReductionDb).toBeGreaterThan(15);
      expect(c.leakedFrames).toBeLessThan(c.pauseFrames / 5);
      expect(c.noiseReductionDb).toBeGreaterThan(3);
      expect(Math.abs(c.speechChangeDb)).toBeLessThan(3);
    });
  });
});
