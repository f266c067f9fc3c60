// Builds the noise-suppression harness page (harness/) with the app's own Vite setup for the files of
// web/public, serves it with a microphone fixture on a loopback port, and runs it in Chromium with that
// fixture as the fake microphone.
import { copyFileSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { build } from 'vite';

import { launchChromium } from '../support/chromium';
import { testOutput, webDir } from '../support/paths';
import { serveStatic, type StaticSite } from '../support/staticServer';
import type { HarnessResult, HarnessRun, HarnessTiming } from './harness/main';

export type { HarnessResult, HarnessRun, HarnessTiming };

export interface HarnessApi {
  run(options: HarnessRun): Promise<HarnessResult>;
  probe(): Promise<{ bypassed: boolean; diagnostics: string[] }>;
  timeRnnoise(): Promise<HarnessTiming>;
  progress(): string;
}

const harnessDir = resolve(import.meta.dirname, 'harness');
export const FIXTURE_PATH = '/fixtures/microphone.wav';

/** Builds the harness into `outDir`, copies the microphone file beside it and serves both. */
export async function serveHarness(outDir: string, micFile: string): Promise<StaticSite> {
  await build({
    root: harnessDir,
    publicDir: join(webDir, 'public'),
    base: '/',
    logLevel: 'warn',
    configFile: false,
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, sourcemap: false },
  });
  mkdirSync(join(outDir, 'fixtures'), { recursive: true });
  copyFileSync(micFile, join(outDir, FIXTURE_PATH));
  return serveStatic(outDir);
}

export function decodeSamples(base64: string): Float32Array {
  const bytes = Buffer.from(base64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
}

export interface ChromiumRun {
  result: HarnessResult;
  raw: Float32Array;
  out: Float32Array;
  /** CPU seconds the page's renderer process used during the run. */
  rendererCpuSeconds: number;
  /** RNNoise alone on the recorded frames, in the same page. */
  timing: HarnessTiming;
  /** Console lines of the page. */
  console: string[];
}

/** Opens the harness in a fresh headless Chromium whose microphone plays `micFile` once, and runs it. */
export async function runInChromium(origin: string, micFile: string, run: HarnessRun): Promise<ChromiumRun> {
  const browser = await launchChromium([
    '--use-fake-device-for-media-stream',
    '--use-fake-ui-for-media-stream',
    `--use-file-for-fake-audio-capture=${micFile}%noloop`,
  ]);
  try {
    const page = await browser.newPage();
    const lines: string[] = [];
    page.on('console', (message) => lines.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => lines.push(`pageerror: ${error.message}`));
    await page.goto(origin + '/');
    await page.waitForFunction(() => 'audioHarness' in window);
    const cdp = await browser.newBrowserCDPSession();
    const rendererCpu = async () => {
      const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as {
        processInfo: { type: string; cpuTime: number }[];
      };
      return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
    };
    const cpuBefore = await rendererCpu();
    const result = await page.evaluate((options) => (window as unknown as { audioHarness: HarnessApi }).audioHarness.run(options), run);
    const rendererCpuSeconds = (await rendererCpu()) - cpuBefore;
    const timing = await page.evaluate(() => (window as unknown as { audioHarness: HarnessApi }).audioHarness.timeRnnoise());
    return { result, raw: decodeSamples(result.raw), out: decodeSamples(result.out), rendererCpuSeconds, timing, console: lines };
  } finally {
    await browser.close().catch(() => undefined);
  }
}

export const audioOutput = join(testOutput, 'noise-suppression');
