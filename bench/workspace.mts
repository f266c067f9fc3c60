// The workspace in Chromium against the local service on loopback: from the click on "Sign in" to the
// first channel's newest messages on screen, and from a click on another server to its first channel's
// messages; and the size of the main script. Times are taken inside the page (the click's event time to the
// animation frame in which the newest message row of the expected channel is in the timeline).
// Run: node_modules/.bin/tsx bench/workspace.mts [runs]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import type { Page } from 'playwright-core';
import { startService } from '../devservice/src/index.ts';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { webDir, webDist } from '../tests/e2e/support/paths.ts';
import { median } from './stats.mts';

const runs = Number(process.argv[2] ?? 7);
const SIGN_IN_GOAL_MS = 1000;
const SWITCH_GOAL_MS = 300;
const SCRIPT_GOAL_KB = 250;

execFileSync('npx', ['vite', 'build', '--logLevel', 'error'], { cwd: webDir, stdio: 'inherit' });
const html = readFileSync(join(webDist, 'index.html'), 'utf8');
const entry = /<script[^>]+type="module"[^>]+src="\/?([^"]+)"/.exec(html)![1];
const script = readFileSync(join(webDist, entry));
const scriptKb = brotliCompressSync(script, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length / 1024;

/**
 * Arms a watch in the page: resolves with the milliseconds from the next click on an element matching
 * `clickSelector` to the frame in which the channel view of `channel` shows its newest message row.
 */
async function timeClickToMessages(page: Page, clickSelector: string, channel: string, click: () => Promise<void>): Promise<number> {
  // A text body: the bundler that runs this script would rename functions handed to the page.
  const watch = page.evaluate(`new Promise((resolve) => {
    const selector = ${JSON.stringify(clickSelector)};
    const name = ${JSON.stringify(channel)};
    let clickedAt = -1;
    document.addEventListener('click', (event) => {
      if (event.target.closest(selector)) clickedAt = event.timeStamp;
    }, { capture: true });
    const shown = () => {
      const view = document.querySelector('.channel-view');
      const header = view && view.querySelector('.channel-header-name');
      const rows = view ? view.querySelectorAll('.message-row') : [];
      return !!header && header.textContent === name && rows.length > 0 && rows[rows.length - 1].getBoundingClientRect().height > 0;
    };
    const check = () => {
      if (clickedAt >= 0 && shown()) resolve(performance.now() - clickedAt);
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  })`) as Promise<number>;
  await click();
  return watch;
}

const service = await startService({ port: 0, scenario: 'demo', control: true });
const site = await serveStatic(webDist);
const browser = await launchChromium();

const signIn: number[] = [];
const switchCold: number[] = [];
const switchWarm: number[] = [];
for (let i = 1; i <= runs; i++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  await context.addInitScript(`window.__VESMARO_CONFIG__ = ${JSON.stringify({ serviceOrigin: service.origin, webOrigin: site.origin })};`);
  const page = await context.newPage();
  await page.goto(site.origin + '/');
  await page.fill('input[name="identifier"]', 'demo');
  await page.fill('input[name="password"]', 'vesmaro-demo');
  signIn.push(await timeClickToMessages(page, 'button.login-submit', 'welcome', () => page.click('button.login-submit')));
  const to = (server: string, channel: string) =>
    timeClickToMessages(page, `.dock-server[aria-label="${server}"]`, channel, () => page.click(`.dock-server[aria-label="${server}"]`));
  switchCold.push(await to('Night Owls', 'late-night-chat'));
  await to('Deep Circuit', 'welcome');
  switchWarm.push(await to('Night Owls', 'late-night-chat'));
  console.log(
    `run ${i}: sign-in -> messages ${signIn.at(-1)!.toFixed(0)} ms, server switch ${switchCold.at(-1)!.toFixed(0)} ms (again ${switchWarm.at(-1)!.toFixed(0)} ms)`,
  );
  await context.close();
}

await browser.close();
await site.close();
await service.close();

const verdict = (value: number, goal: number) => (value < goal ? 'meets' : 'MISSES');
console.log();
console.log(`medians over ${runs} runs (Chromium, loopback)`);
console.log(
  `"Sign in" -> first channel's newest messages:  ${median(signIn).toFixed(0)} ms   (goal < ${SIGN_IN_GOAL_MS} ms: ${verdict(median(signIn), SIGN_IN_GOAL_MS)})`,
);
console.log(
  `click on another server -> its messages:        ${median(switchCold).toFixed(0)} ms   (goal < ${SWITCH_GOAL_MS} ms: ${verdict(median(switchCold), SWITCH_GOAL_MS)})`,
);
console.log(`  the same server a second time:                ${median(switchWarm).toFixed(0)} ms`);
console.log(
  `main script (${entry}), brotli:  ${scriptKb.toFixed(1)} KB   (goal < ${SCRIPT_GOAL_KB} KB: ${verdict(scriptKb, SCRIPT_GOAL_KB)})`,
);
