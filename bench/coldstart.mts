// Cold start with a stored session: from the start of the process (desktop) or of the navigation (Chromium)
// to the landing channel's newest message visible on screen, split into phases.
//
// A probe script runs first in the page (the desktop host injects the file VESMARO_PAGE_PROBE names in a
// development build; Chromium takes it as an init script). It checks every animation frame for the landing
// channel's newest message row, visible (neither it nor an ancestor hidden, its box inside the scroller and the
// window), notes when the page's own milestones appear, times the realtime socket, and finds the long stretches
// in which the main thread did not come back to a zero-delay timer (over 50 ms) during the first 3 s. Requests
// come from the page's resource timing. The process start is stamped by a wrapper that then becomes the app.
//
// Run: node_modules/.bin/tsx bench/coldstart.mts [--runs 7] [--engine desktop|chromium|both] [--fill N] [--verbose]
//   --fill N     ayla first writes N messages of varied length into the landing channel (demo's is short)
//   --verbose    every request, long main-thread stretch and frame of each start
//   --perf FILE  samples the whole machine with perf during the last desktop start
//   --css RULES  adds style rules to the page (to try what a style costs)
//   --service-port, --site-port, --display as in bench/launch.mts
// (the desktop engine needs build/vesmaro: scripts/build.sh; VESMARO_BUILD_DIR picks another build)
//
// Figures (15-core machine shared with other builds, load 6-12; medians of 5, before and after run in turns):
//   desktop, start -> newest visible:   952-1093 ms before (4 rounds), 580-725 ms after (5 rounds); goal <= 700
//   desktop phases, before -> after:    messages in hand 556 -> 432, channel view 762 -> 593, visible 956 -> 681
//   Chromium, navigation -> visible:    352 ms before, 306-332 ms after
//   desktop, process -> navigation:     250-300 ms either way: dynamic linking 55-65, gtk_init about 50, the web
//                                       context 30, window and load 8, the web process until it navigates ~100
// Levers, in the order found: the interface font stack (WebKitGTK asked fontconfig about five missing families
// for every size and weight: about 100 ms of the web process's first second under perf), the boot's requests
// sent at start-up and the first server's structure and first channel's messages as soon as each is known
// (messages in hand about 75 ms earlier), no layouts forced in the workspace's first commit (page measure,
// member list), the virtual list's sizes used in the frame they are measured, a catch-up that finds nothing new
// leaving the list as it was, the first view's formatters made while the page waits.
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { DesktopApp, repoRoot } from '../tests/e2e/desktop/launch.ts';
import { benchDisplay, launchChromium, ON_SCREEN, serveFrontEnd, startBenchService, stopBenchDisplay } from './launch.mts';
import { processTree } from './processes.mts';
import { median } from './stats.mts';

// The ports and the display come from bench/launch.mts's options (--service-port, --site-port, --display).
const { values: options } = parseArgs({
  strict: false,
  options: {
    runs: { type: 'string', default: '7' },
    engine: { type: 'string', default: 'both' },
    verbose: { type: 'boolean', default: false },
    perf: { type: 'string' },
    css: { type: 'string' },
    fill: { type: 'string', default: '0' },
  },
});
const runs = Number(options.runs);
const perfFile = typeof options.perf === 'string' ? options.perf : undefined;
const engines = options.engine === 'both' ? ['desktop', 'chromium'] : [String(options.engine)];
const GOAL_MS = 700;

interface Expected {
  channel: string;
  messageId: string;
}

/** What the probe collected, in the page's time (ms after its time origin). */
interface ProbeReport {
  timeOrigin: number;
  marks: Record<string, number>;
  busy: [number, number][];
  /** Frames from the landing channel's view on: time, rows in the page, the timeline's classes. */
  frames: [number, number, string][];
  sockets: { url: string; created: number; open?: number; firstMessage?: number }[];
  resources: { name: string; type: string; start: number; end: number }[];
  navigation: { responseStart: number; responseEnd: number; domInteractive: number; domContentLoaded: number } | null;
}

/** The probe: plain script text, run before any page script. */
function probeScript(expected: Expected): string {
  return `(() => {
  if (window.top !== window || window.__coldstart) return;
  const expected = ${JSON.stringify(expected)};
  const extraCss = ${JSON.stringify(options.css ?? '')};
  const now = () => performance.now();
  const report = { marks: {}, busy: [], sockets: [], frames: [] };
  window.__coldstart = report;
  const mark = (name) => { if (!(name in report.marks)) report.marks[name] = now(); };
  // The first read of the stored session: the main script has been evaluated and starts the app.
  const getItem = Storage.prototype.getItem;
  // The session's first read (start-up, once every module has been evaluated).
  Storage.prototype.getItem = function (key) {
    mark('storage-read');
    if (key === 'accessToken') mark('session-read');
    return getItem.call(this, key);
  };
  const Socket = window.WebSocket;
  window.WebSocket = class extends Socket {
    constructor(...args) {
      super(...args);
      const entry = { url: String(args[0]).replace(/[?#].*$/, ''), created: now() };
      report.sockets.push(entry);
      this.addEventListener('open', () => { entry.open = now(); });
      this.addEventListener('message', () => { entry.firstMessage ??= now(); });
    }
  };
  document.addEventListener('DOMContentLoaded', () => {
    mark('dom-content-loaded');
    // A lever tried from the command line (--css): rules added after the app's own.
    if (extraCss) document.head.appendChild(Object.assign(document.createElement('style'), { textContent: extraCss }));
  });
  // The main thread's long stretches: a zero-delay timer that came back late.
  let last = now();
  const tick = () => {
    const t = now();
    if (t - last > 50) report.busy.push([last, t]);
    last = t;
    if (t < 3000) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const onScreen = ${ON_SCREEN};
  const frame = () => {
    mark('first-frame');
    if (document.querySelector('#root > *')) mark('root-rendered');
    if (document.querySelector('input[name="identifier"]')) mark('login-form');
    if (document.querySelector('.startup-update')) mark('update-check-screen');
    if (document.querySelector('.loading-card')) mark('loading-card');
    if (document.querySelector('.workspace-page')) mark('workspace');
    const header = document.querySelector('.channel-view .channel-header-name');
    if (header && header.textContent === expected.channel) {
      mark('channel-view');
      if (document.querySelector('.channel-view .message-row')) mark('rows-in-page');
      const row = document.querySelector('.channel-view [data-message-id="' + expected.messageId + '"]');
      if (row) mark('newest-in-page');
      const timeline = document.querySelector('.channel-view .timeline');
      report.frames.push([now(), document.querySelectorAll('.channel-view .message-row').length, (timeline ? timeline.className : '-') + (row ? ' newest' : '')]);
      if (row && onScreen(row)) { mark('newest-visible'); report.done = true; return; }
    }
    if (now() > 20000) { report.done = true; report.failed = true; return; }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();`;
}

/** Collected in the page once the probe is done. */
const COLLECT = `const r = window.__coldstart;
  if (!r || !r.done) return null;
  const nav = performance.getEntriesByType('navigation')[0];
  return {
    timeOrigin: performance.timeOrigin,
    marks: r.marks, busy: r.busy, sockets: r.sockets, frames: r.frames, failed: !!r.failed,
    navigation: nav ? { responseStart: nav.responseStart, responseEnd: nav.responseEnd, domInteractive: nav.domInteractive, domContentLoaded: nav.domContentLoadedEventEnd } : null,
    resources: performance.getEntriesByType('resource').map((e) => ({ name: e.name, type: e.initiatorType, start: e.startTime, end: e.responseEnd })),
  };`;

/** One run's figures: ms from the start (process start, or navigation start when there is no process start). */
interface Phases {
  figures: Record<string, number>;
  requests: string[];
}

const short = (url: string) => url.replace(/^[a-z-]+:\/\/[^/]+/, '').replace(/\?.*$/, '');

function phases(report: ProbeReport, processStart: number | null): Phases {
  // Page times become times since the start.
  const offset = processStart === null ? 0 : report.timeOrigin - processStart;
  const at = (ms: number | undefined) => (ms === undefined ? NaN : ms + offset);
  const figures: Record<string, number> = {};
  if (processStart !== null) figures['navigation start'] = offset;
  if (report.navigation) figures['document served'] = at(report.navigation.responseEnd);
  const script = report.resources.find((entry) => /\/assets\/index-[^/]*\.js$/.test(entry.name));
  if (script) {
    figures['main script requested'] = at(script.start);
    figures['main script served'] = at(script.end);
  }
  for (const [name, time] of Object.entries(report.marks)) figures[name] = at(time);
  const api = report.resources.filter((entry) => entry.name.includes('/api/'));
  if (api.length) {
    figures['first request'] = at(Math.min(...api.map((entry) => entry.start)));
    const messages = api.find((entry) => /\/channels\/[^/]+\/messages/.test(entry.name));
    if (messages) {
      figures['messages requested'] = at(messages.start);
      figures['messages answered'] = at(messages.end);
    }
  }
  const hub = report.sockets[0];
  if (hub) {
    figures['hub socket'] = at(hub.created);
    if (hub.open !== undefined) figures['hub open'] = at(hub.open);
  }
  const busyUntil = Math.min(report.marks['newest-visible'] ?? 3000, 3000);
  figures['main thread blocked >50 ms, before visible'] = report.busy
    .filter(([from]) => from < busyUntil)
    .reduce((sum, [from, to]) => sum + Math.min(to, busyUntil) - from, 0);
  const requests = report.resources
    .filter((entry) => entry.type !== 'navigation')
    .sort((a, b) => a.start - b.start)
    .map((entry) => `${at(entry.start).toFixed(0).padStart(5)} -> ${at(entry.end).toFixed(0).padStart(5)}  ${short(entry.name)}`);
  for (const [from, to] of report.busy)
    requests.push(`${at(from).toFixed(0).padStart(5)} -> ${at(to).toFixed(0).padStart(5)}  (main thread busy)`);
  for (const [time, rows, state] of report.frames) requests.push(`${at(time).toFixed(0).padStart(5)}  frame: ${rows} rows, ${state}`);
  return { figures, requests };
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function collect(read: () => Promise<(ProbeReport & { failed: boolean }) | null>): Promise<ProbeReport> {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const report = await read().catch(() => null);
    if (report) {
      if (report.failed) throw new Error(`the landing channel's newest message never showed: ${JSON.stringify(report.marks)}`);
      return report;
    }
    if (Date.now() > deadline) throw new Error('the probe did not finish');
    await sleep(100);
  }
}

const service = await startBenchService();
const work = mkdtempSync(join(tmpdir(), 'vesmaro-coldstart-'));
const results: Record<string, Phases[]> = {};

const control = service.control;

let filled: string | null = null;

/** With --fill, ayla's messages in the landing channel (once); answers the newest message then. */
async function fillLanding(shown: Expected): Promise<Expected> {
  const count = Number(options.fill);
  if (count <= 0) return shown;
  if (!filled) {
    const world = await control<{ users: { id: string; username: string }[]; servers: { channels: { id: string; name: string }[] }[] }>(
      'GET',
      'world',
    );
    const channel = world.servers.flatMap((server) => server.channels).find((entry) => entry.name === shown.channel)!;
    const ayla = world.users.find((user) => user.username === 'ayla')!;
    const words = 'the list opens at its newest message and stays there while the rows are measured'.split(' ');
    for (let i = 0; i < count; i++) {
      const content = `Message ${i}: ${words.slice(0, 3 + ((i * 7) % words.length)).join(' ')}${i % 5 === 0 ? '\nwith a second line' : ''}`;
      filled = (await control<{ id: string }>('POST', 'messages', { channelId: channel.id, authorId: ayla.id, content })).id;
    }
  }
  return { channel: shown.channel, messageId: filled ?? shown.messageId };
}

/** Signs demo in through the form and waits for the landing channel; answers what it shows. */
async function signInThrough(
  execute: <T>(script: string) => Promise<T>,
  type: (selector: string, text: string) => Promise<void>,
  click: (selector: string) => Promise<void>,
): Promise<Expected> {
  const until = Date.now() + 30_000;
  while (!(await execute<boolean>('return !!document.querySelector(\'input[name="identifier"]\')').catch(() => false))) {
    if (Date.now() > until) throw new Error('no login form');
    await sleep(100);
  }
  await type('input[name="identifier"]', 'demo');
  await type('input[name="password"]', 'vesmaro-demo');
  await click('button.login-submit');
  for (;;) {
    const shown = await execute<Expected | null>(
      `const header = document.querySelector('.channel-view .channel-header-name');
       const rows = document.querySelectorAll('.channel-view .message-row');
       return header && rows.length ? { channel: header.textContent, messageId: rows[rows.length - 1].getAttribute('data-message-id') } : null;`,
    ).catch(() => null);
    if (shown) {
      // The list may still be settling at its end: read again after a moment.
      await sleep(1500);
      return execute<Expected>(
        `const rows = document.querySelectorAll('.channel-view .message-row');
         return { channel: document.querySelector('.channel-view .channel-header-name').textContent, messageId: rows[rows.length - 1].getAttribute('data-message-id') };`,
      );
    }
    if (Date.now() > until) throw new Error('sign-in did not reach the landing channel');
    await sleep(100);
  }
}

if (engines.includes('desktop')) {
  const real = process.env.VESMARO_APP_BINARY ?? join(process.env.VESMARO_BUILD_DIR ?? join(repoRoot, 'build'), 'vesmaro');
  const wrapper = join(work, 'stamped-app.sh');
  const stamp = join(work, 'process-start');
  writeFileSync(wrapper, `#!/bin/bash\necho "$EPOCHREALTIME" > "${stamp}"\nexec "${real}" "$@"\n`);
  chmodSync(wrapper, 0o755);
  process.env.VESMARO_APP_BINARY = wrapper;
  const probeFile = join(work, 'probe.js');
  const dataDir = join(work, 'desktop');
  const env = { VESMARO_PAGE_PROBE: probeFile, LANG: 'en_US.UTF-8', LANGUAGE: 'en_US:en' };
  writeFileSync(probeFile, probeScript({ channel: '', messageId: '' }));
  await benchDisplay();
  let app = await DesktopApp.launch({ serviceOrigin: service.origin, dataDir, env });
  const element = async (selector: string) =>
    Object.values((await app.session.findAll(selector))[0] as unknown as Record<string, string>)[0];
  const expected = await signInThrough(
    (script) => app.execute(script),
    async (selector, text) => {
      await app.session.client.request('POST', `/session/${app.session.id}/element/${await element(selector)}/value`, { text });
    },
    async (selector) => {
      await app.session.client.request('POST', `/session/${app.session.id}/element/${await element(selector)}/click`, {});
    },
  );
  const landing = await fillLanding(expected);
  expected.messageId = landing.messageId;
  console.log(`desktop: landing channel #${expected.channel}, newest message ${expected.messageId}`);
  writeFileSync(probeFile, probeScript(expected));
  results.desktop = [];
  for (let run = 1; run <= runs + 1; run++) {
    await app.close(true);
    rmSync(stamp, { force: true });
    // With --perf the last start is sampled machine-wide for 4 s (perf report --pid picks the app's processes).
    const recording =
      perfFile && run === runs + 1
        ? spawn('perf', ['record', '-q', '-a', '-g', '-F', '2000', '-o', perfFile, '--', 'sleep', '4'], { stdio: 'inherit' })
        : null;
    if (recording) await sleep(300);
    let report: ProbeReport;
    try {
      app = await DesktopApp.launch({ serviceOrigin: service.origin, dataDir, env, waitForPage: false });
      report = await collect(() => app.execute(COLLECT));
    } catch (error) {
      // A start that never got there (a loaded machine can stall the driver) is told and left out.
      console.log(`desktop run ${run} failed: ${(error as Error).message.split('\n')[0]}`);
      continue;
    }
    if (recording) {
      await new Promise((resolve) => recording.on('exit', resolve));
      console.log(`perf samples in ${perfFile}: the app is process ${app.appPid()}, its processes ${processTree(app.appPid()!).join(',')}`);
    }
    const start = Number(readFileSync(stamp, 'utf8').trim()) * 1000;
    const result = phases(report, start);
    // The first start after the sign-in warms the system's caches: left out.
    if (run > 1) results.desktop.push(result);
    console.log(
      `desktop run ${run}${run === 1 ? ' (warm-up, left out)' : ''}: newest visible ${result.figures['newest-visible'].toFixed(0)} ms`,
    );
    if (options.verbose) console.log(result.requests.join('\n'));
  }
  await app.close();
  stopBenchDisplay();
}

if (engines.includes('chromium')) {
  // The same build the desktop executable embeds.
  const site = await serveFrontEnd();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  await context.addInitScript(`window.__VESMARO_CONFIG__ = ${JSON.stringify({ serviceOrigin: service.origin, webOrigin: site.origin })};`);
  const page = await context.newPage();
  await page.goto(site.origin + '/');
  const expected = await signInThrough(
    (script) => page.evaluate(`(() => { ${script} })()`),
    (selector, text) => page.fill(selector, text),
    (selector) => page.click(selector),
  );
  const landing = await fillLanding(expected);
  expected.messageId = landing.messageId;
  console.log(`chromium: landing channel #${expected.channel}, newest message ${expected.messageId}`);
  await context.addInitScript(probeScript(expected));
  results.chromium = [];
  for (let run = 1; run <= runs + 1; run++) {
    // A fresh page of the same context: the stored session is there, the page starts cold.
    const next = await context.newPage();
    await page.close().catch(() => {});
    await next.goto(site.origin + '/', { waitUntil: 'commit' });
    const report = await collect(() => next.evaluate(`(() => { ${COLLECT} })()`));
    const result = phases(report, null);
    if (run > 1) results.chromium.push(result);
    console.log(
      `chromium run ${run}${run === 1 ? ' (warm-up, left out)' : ''}: newest visible ${result.figures['newest-visible'].toFixed(0)} ms`,
    );
    if (options.verbose) console.log(result.requests.join('\n'));
    await next.close();
  }
  await browser.close();
  await site.close();
}

await service.close();
rmSync(work, { recursive: true, force: true });

console.log();
for (const [engine, list] of Object.entries(results)) {
  const names = [...new Set(list.flatMap((entry) => Object.keys(entry.figures)))];
  const rows = names
    .map((name) => ({ name, value: median(list.map((entry) => entry.figures[name]).filter((value) => !Number.isNaN(value))) }))
    .sort((a, b) => (a.name.startsWith('main thread') ? 1 : b.name.startsWith('main thread') ? -1 : a.value - b.value));
  console.log(
    `${engine}: medians over ${list.length} cold starts (ms from ${engine === 'desktop' ? 'the process start' : 'the navigation start'})`,
  );
  for (const row of rows) console.log(`  ${row.name.padEnd(44)} ${row.value.toFixed(0).padStart(6)}`);
  const visible = median(list.map((entry) => entry.figures['newest-visible']));
  if (engine === 'desktop')
    console.log(
      `  start -> landing channel's newest message visible: ${visible.toFixed(0)} ms (goal <= ${GOAL_MS} ms: ${visible <= GOAL_MS ? 'meets' : 'MISSES'})`,
    );
  console.log();
}
