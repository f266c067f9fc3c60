// The workspace in Chromium and in the desktop app (WebKitGTK through WebKitWebDriver) in one run, against the
// local service on loopback: from the click on "Sign in" to the first channel's newest message visible on screen,
// and from a click on another server to its first channel's newest message visible (a second time too); and the
// size of the main script. Times are taken inside the page: it clicks itself and checks every animation frame
// that the newest message row of the expected channel is drawn on screen (no hidden ancestor, inside the
// scroller and the window). The front end is the build's (build/web-dist, as the desktop app embeds it), or
// web/dist built only when a source is newer.
// Run: node_modules/.bin/tsx bench/workspace.mts [--runs 5] [--engine chromium|desktop|both] [--service-port N]
//   [--site-port N] [--display :N]   (the desktop engine needs build/vesmaro: scripts/build.sh)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { DEMO } from '../tests/e2e/scenarios/loginScenarios.ts';
import {
  arg,
  benchDisplay,
  engines,
  frontEnd,
  launchChromium,
  newestMessageShown,
  openApp,
  ratio,
  serveFrontEnd,
  startBenchService,
  stopBenchDisplay,
  timeClick,
  type EngineName,
} from './launch.mts';
import { median } from './stats.mts';

const runs = Number(arg('runs', '5'));
const engineNames = engines();
const SIGN_IN_GOAL_MS = 1000;
const SWITCH_GOAL_MS = 300;
const SCRIPT_GOAL_KB = 250;

const dist = frontEnd();
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const entry = /<script[^>]+type="module"[^>]+src="\/?([^"]+)"/.exec(html)![1];
const scriptKb = brotliCompressSync(readFileSync(join(dist, entry)), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length / 1024;

if (engineNames.includes('desktop')) await benchDisplay();
const service = await startBenchService();
const site = await serveFrontEnd();
const browser = await launchChromium();

interface Figures {
  signIn: number[];
  switchCold: number[];
  switchWarm: number[];
}
const figures = new Map<EngineName, Figures>();
for (const engine of engineNames) {
  const f: Figures = { signIn: [], switchCold: [], switchWarm: [] };
  figures.set(engine, f);
  for (let i = 1; i <= runs; i++) {
    const app = await openApp(engine, { service, site, browser });
    try {
      await app.driver.waitFor('input[name="identifier"]', { timeoutMs: 30_000 });
      await app.driver.fill('input[name="identifier"]', DEMO.identifier);
      await app.driver.fill('input[name="password"]', DEMO.password);
      f.signIn.push(await timeClick(app, 'button.login-submit', newestMessageShown('welcome')));
      const to = (server: string, channel: string) => timeClick(app, `.dock-server[aria-label="${server}"]`, newestMessageShown(channel));
      f.switchCold.push(await to('Night Owls', 'late-night-chat'));
      await to('Deep Circuit', 'welcome');
      f.switchWarm.push(await to('Night Owls', 'late-night-chat'));
      console.log(
        `[${engine}] run ${i}: sign-in -> messages ${f.signIn.at(-1)!.toFixed(0)} ms, server switch ${f.switchCold.at(-1)!.toFixed(0)} ms (again ${f.switchWarm.at(-1)!.toFixed(0)} ms)`,
      );
    } catch (error) {
      console.error(`[${engine}] run ${i} failed: ${(error as Error).message.slice(0, 500)}`);
    } finally {
      await app.close();
    }
  }
}

await browser.close();
await site.close();
await service.close();
stopBenchDisplay();

const verdict = (value: number, goal: number) => (value < goal ? 'meets' : 'MISSES');
const m = (engine: EngineName, key: keyof Figures) => {
  const values = figures.get(engine)?.[key] ?? [];
  return values.length ? median(values) : undefined;
};
console.log();
console.log(`medians over ${runs} runs (loopback; to the newest message visible on screen)`);
console.log(
  `${''.padEnd(48)}${engineNames.map((e) => e.padStart(10)).join('')}${engineNames.length === 2 ? 'desktop/chromium'.padStart(18) : ''}`,
);
const row = (label: string, key: keyof Figures, goal: number) => {
  const values = engineNames.map((e) => m(e, key));
  const cells = values.map((v) => (v === undefined ? 'n/a' : v.toFixed(0)).padStart(10)).join('');
  const both = engineNames.length === 2 ? ratio(values[1], values[0]).padStart(18) : '';
  const verdicts = values.map((v, i) => (v === undefined ? '' : `${engineNames[i]} ${verdict(v, goal)}`)).join(', ');
  console.log(`${label.padEnd(48)}${cells}${both}   (goal < ${goal} ms: ${verdicts})`);
};
row('"Sign in" -> first channel\'s newest message, ms', 'signIn', SIGN_IN_GOAL_MS);
row('click on another server -> its messages, ms', 'switchCold', SWITCH_GOAL_MS);
row('  the same server a second time, ms', 'switchWarm', SWITCH_GOAL_MS);
console.log(
  `main script (${entry}), brotli:  ${scriptKb.toFixed(1)} KB   (goal < ${SCRIPT_GOAL_KB} KB: ${verdict(scriptKb, SCRIPT_GOAL_KB)})`,
);
