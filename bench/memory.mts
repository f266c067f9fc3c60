// Memory of the app over a session, in the desktop app (the real executable under a virtual display, driven by
// WebKitWebDriver) and in Chromium (the built front end on a loopback server): PSS of all the app's processes
// from /proc/<pid>/smaps_rollup and the page's JS heap where the engine reports it, for
//   1. the login screen (10 s after the form shows),
//   2. demo signed in with Deep Circuit #general open, 10 s after its messages show,
//   3. a scripted session: another member writes 2 messages a second into the open channel (the local service's
//      control interface), the person switches channel every 30 s and server every 2 minutes through the UI, opens
//      the notification center and a direct conversation now and then; sampled every minute.
// Goals: login <= 250 MB, #general <= 300 MB, growth from minute 5 to the end <= 15 %.
// With --stay the person keeps #general open the whole session (the open channel's own bound is what counts).
// Run from the repository root: node_modules/.bin/tsx bench/memory.mts [--minutes 20] [--engine desktop|chromium|both] [--stay]
// (the desktop engine needs build/vesmaro: scripts/build.sh).
import { readdirSync, readFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import type { AppDriver } from '../tests/e2e/scenarios/driver.ts';
import { signIn } from '../tests/e2e/scenarios/loginScenarios.ts';
import { ws } from '../tests/e2e/scenarios/workspaceScenarios.ts';
import { launchBrowserApp } from '../tests/e2e/browser/launchBrowserApp.ts';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { launchDesktopDriver } from '../tests/e2e/desktop/appDriver.ts';
import { stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { ensureWebBuild } from '../tests/e2e/support/buildWeb.ts';
import { webDist } from '../tests/e2e/support/paths.ts';
import { startTestService, type RunningService } from '../tests/e2e/support/service.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';

const arg = (name: string, fallback: string) => {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? process.argv[index + 1] : fallback;
};
const minutes = Number(arg('minutes', '20'));
const engineArg = arg('engine', 'both');
const stay = process.argv.includes('--stay');
if (!['desktop', 'chromium', 'both'].includes(engineArg) || !(minutes >= 1)) {
  console.error('usage: bench/memory.mts [--minutes N] [--engine desktop|chromium|both]');
  process.exit(2);
}
const engines = engineArg === 'both' ? ['desktop', 'chromium'] : [engineArg];

const GOAL_LOGIN_MB = 250;
const GOAL_GENERAL_MB = 300;
const GOAL_GROWTH = 0.15;
const GROWTH_FROM_MINUTE = 5;
const WRITER = 'jonas'; // a member of all three of demo's servers
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- processes and their memory ----

function processTable(): Map<number, number> {
  const parents = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      /* ended meanwhile */
    }
  }
  return parents;
}

function withDescendants(root: number): number[] {
  if (root <= 0) throw new Error('the app process was not found');
  const parents = processTable();
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parents) if (ppid === out[i]) out.push(pid);
  return out;
}

/** PSS and the private part (USS) of a process in kB. PSS splits shared pages among all processes that map them,
 * other programs on the machine included (other Chromiums, other web views); USS does not depend on them. */
function memoryKb(pid: number): { pss: number; uss: number } {
  try {
    const lines = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n');
    const field = (name: string) => Number(lines.find((l) => l.startsWith(name))?.split(/\s+/)[1] ?? 0);
    return { pss: field('Pss:'), uss: field('Private_Clean:') + field('Private_Dirty:') };
  } catch {
    return { pss: 0, uss: 0 };
  }
}

/** A short name for the role of a process: host, web, network, gpu, other. */
function roleOf(pid: number): string {
  let comm = '';
  let cmdline = '';
  try {
    comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return 'other';
  }
  if (comm === 'vesmaro') return 'host';
  if (comm.startsWith('WebKitWebProces')) return 'web';
  if (comm.startsWith('WebKitNetworkPr')) return 'network';
  if (comm.startsWith('WebKitGPUProces')) return 'gpu';
  const type = /--type=([a-z-]+)/.exec(cmdline)?.[1];
  if (!type) return /chrom/i.test(comm) ? 'host' : 'other';
  if (type === 'renderer') return 'web';
  if (type === 'gpu-process') return 'gpu';
  if (type === 'utility') return /NetworkService/.test(cmdline) ? 'network' : 'utility';
  return type;
}

interface Sample {
  label: string;
  pssMb: number;
  ussMb: number;
  byRole: Record<string, number>;
  heapMb: number | null;
  nodes: number;
}

// ---- the app in each engine ----

interface Engine {
  name: string;
  driver: AppDriver;
  root(): number;
  heapMb(): Promise<number | null>;
  close(): Promise<void>;
}

async function desktopEngine(service: RunningService): Promise<Engine> {
  const driver = await launchDesktopDriver({ serviceOrigin: service.origin, width: 1280, height: 800 });
  return {
    name: 'desktop',
    driver,
    root: () => driver.app.appPid() ?? 0,
    // WebKit gives a page no reading of its JS heap (no performance.memory, no inspector protocol through WebDriver).
    heapMb: async () => null,
    close: () => driver.close(),
  };
}

/** The browser process of the Chromium this script started: its child without a process type. */
function chromiumRoot(): number {
  for (const [pid, ppid] of processTable()) {
    if (ppid !== process.pid) continue;
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      // /usr/bin/chromium is a script that execs the browser in place.
      if (/chrom/i.test(cmdline.split('\0')[0]) && !cmdline.includes('--type=')) return pid;
    } catch {
      /* ended meanwhile */
    }
  }
  return 0;
}

async function chromiumEngine(service: RunningService, siteOrigin: string): Promise<Engine> {
  const browser: Browser = await launchChromium();
  const driver = await launchBrowserApp(browser, siteOrigin, { serviceOrigin: service.origin, width: 1280, height: 800 });
  const page: Page = driver.page;
  const cdp = await page.context().newCDPSession(page);
  return {
    name: 'chromium',
    driver,
    root: chromiumRoot,
    heapMb: async () => {
      // What the page holds after a full collection: garbage is no leak.
      await cdp.send('HeapProfiler.collectGarbage');
      const usage = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number };
      return usage.usedSize / 1024 / 1024;
    },
    close: async () => {
      await driver.close().catch(() => undefined);
      await browser.close().catch(() => undefined);
    },
  };
}

async function sample(engine: Engine, label: string): Promise<Sample> {
  const byRole: Record<string, number> = {};
  let total = 0;
  let uss = 0;
  for (const pid of withDescendants(engine.root())) {
    const kb = memoryKb(pid);
    if (!kb.pss) continue;
    const role = roleOf(pid);
    byRole[role] = (byRole[role] ?? 0) + kb.pss / 1024;
    total += kb.pss / 1024;
    uss += kb.uss / 1024;
  }
  const heapMb = await engine.heapMb();
  const nodes = await engine.driver.evaluate<number>('return document.getElementsByTagName("*").length');
  const s = { label, pssMb: total, ussMb: uss, byRole, heapMb, nodes };
  const roles = Object.entries(byRole)
    .sort((a, b) => b[1] - a[1])
    .map(([role, mb]) => `${role} ${mb.toFixed(0)}`)
    .join(', ');
  console.log(
    `[${engine.name}] ${label}: PSS ${total.toFixed(1)} MB (${roles}); USS ${uss.toFixed(1)} MB; heap ${heapMb === null ? 'n/a' : heapMb.toFixed(1) + ' MB'}; ${nodes} elements`,
  );
  return s;
}

// ---- the scripted session ----

/** The text channels of the open server, as the channel tree lists them. */
const textChannels = (app: AppDriver) =>
  app.evaluate<{ id: string; name: string }[]>(
    `return [...document.querySelectorAll('.channel-row.is-text')].map((row) => ({ id: row.dataset.channelId, name: row.querySelector('.channel-name').textContent }));`,
  );

/** Opens a channel of the open server; a channel without messages yet (Studio Nine's) shows just its header. */
async function openChannel(app: AppDriver, channel: { id: string; name: string }): Promise<void> {
  await app.click(`.channel-row[data-channel-id="${channel.id}"]`);
  await app.waitFor(ws.channelHeader, { text: channel.name, timeoutMs: 20_000 });
}

async function openServer(app: AppDriver, name: string): Promise<void> {
  await app.click(`.dock-server[aria-label="${name}"]`);
  await app.waitFor(ws.serverName, { text: name, timeoutMs: 20_000 });
  await app.waitFor(ws.channelHeader, { timeoutMs: 20_000 });
}

/**
 * Frame times while the open timeline scrolls up 20 px a frame for 150 frames and back down: the cost side of
 * the rendering levers. Runs in the page; polled, as WebDriver runs scripts synchronously.
 */
async function scrollFrames(app: AppDriver): Promise<{ p50: number; p95: number }> {
  await app.evaluate(`
    const scroller = document.querySelector('.timeline-scroller');
    const frames = [];
    window.__scrollFrames = null;
    let last = performance.now();
    let n = 0;
    const tick = (now) => {
      frames.push(now - last);
      last = now;
      // As the wheel does: the timeline leaves a view moved by the reader where it is.
      const by = n < 150 ? -20 : 20;
      scroller.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: by }));
      scroller.scrollTop += by;
      if (++n < 300) requestAnimationFrame(tick);
      else { scroller.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: 1 })); scroller.scrollTop = scroller.scrollHeight; window.__scrollFrames = frames.slice(2); }
    };
    requestAnimationFrame(tick);
    return true;`);
  let frames: number[] | null = null;
  for (let i = 0; i < 120 && !frames; i++) {
    await sleep(500);
    frames = await app.evaluate<number[] | null>('return window.__scrollFrames');
  }
  const sorted = (frames ?? []).sort((a, b) => a - b);
  const at = (p: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? NaN;
  return { p50: at(0.5), p95: at(0.95) };
}

class Writer {
  constructor(
    private readonly service: RunningService,
    private readonly authorId: string,
  ) {}
  async into(channelId: string): Promise<void> {
    await this.service.control('DELETE', 'streams');
    await this.service.control('POST', 'streams', {
      channelId,
      authorId: this.authorId,
      ratePerSecond: 2,
      prefix: 'Busy channel, message',
    });
  }
  stop = () => this.service.control('DELETE', 'streams');
}

/** Fills `samples` as it goes: a session that fails midway still shows what it measured. */
async function runSession(engine: Engine, service: RunningService, samples: Sample[]): Promise<void> {
  const app = engine.driver;
  // 1. the login screen
  await app.waitFor('input[name="identifier"]', { timeoutMs: 30_000 });
  await sleep(10_000);
  samples.push(await sample(engine, 'login screen'));

  // 2. signed in, Deep Circuit #general
  await signIn(app);
  await app.waitFor(ws.serverName, { text: 'Deep Circuit', timeoutMs: 30_000 });
  let channels = await textChannels(app);
  await openChannel(
    app,
    channels.find((c) => c.name === 'general')!,
  );
  await app.waitFor('.channel-view .message-row', { timeoutMs: 20_000 });
  await sleep(10_000);
  samples.push(await sample(engine, '#general'));
  const scroll = await scrollFrames(app);
  scrolls.set(engine.name, scroll);
  console.log(`[${engine.name}] scrolling #general: frame p50 ${scroll.p50.toFixed(1)} ms, p95 ${scroll.p95.toFixed(1)} ms`);

  // 3. the busy session
  const users = await service.control<{ id: string; username: string }[]>('GET', 'users');
  const writer = new Writer(service, users.find((u) => u.username === WRITER)!.id);
  const activeChannel = () => app.evaluate<string>(`return document.querySelector('.channel-row.is-active')?.dataset.channelId ?? ''`);
  await writer.into(await activeChannel());
  const servers = await app.evaluate<string[]>(
    `return [...document.querySelectorAll('.dock-server')].map((b) => b.getAttribute('aria-label'))`,
  );
  let serverIndex = servers.indexOf('Deep Circuit');
  const started = Date.now();
  const at = (ms: number) => sleep(Math.max(0, started + ms - Date.now()));
  try {
    for (let step = 1; step <= minutes * 2; step++) {
      await at(step * 30_000);
      if (step % 2 === 0) samples.push(await sample(engine, `minute ${step / 2}`));
      if (step === minutes * 2 || stay) continue;
      if (step % 4 === 0) {
        serverIndex = (serverIndex + 1) % servers.length;
        await openServer(app, servers[serverIndex]);
        channels = await textChannels(app);
      } else {
        const open = await activeChannel();
        const next = channels[(channels.findIndex((c) => c.id === open) + 1) % channels.length];
        await openChannel(app, next);
      }
      await writer.into(await activeChannel());
      // Now and then: the notification center (every 3rd step) and a direct conversation (every 5th).
      if (step % 3 === 1) {
        await app.click('.notification-launcher');
        await app.waitFor('.notification-center', { timeoutMs: 20_000 });
        await sleep(3000);
        await app.click('.notification-center-head .icon-button');
        await app.waitFor('.notification-center', { gone: true });
      }
      if (step % 5 === 2) {
        await app.click(ws.dockHome);
        await app.waitFor('.social-inbox-row', { timeoutMs: 20_000 });
        await app.click('.social-inbox-row[data-conversation-id]');
        await app.waitFor('.conversation-title', { timeoutMs: 20_000 });
        await sleep(5000);
        await openServer(app, servers[serverIndex]);
      }
    }
  } finally {
    await writer.stop();
  }
}

// ---- the run ----

ensureWebBuild();
const site = await serveStatic(webDist);
const results = new Map<string, Sample[]>();
const failed: string[] = [];
const scrolls = new Map<string, { p50: number; p95: number }>();
console.log(`Memory over a ${minutes}-minute session (${engines.join(', ')}; loopback; shared machine: figures include its load)`);
for (const name of engines) {
  // A fresh world per engine: the session adds thousands of messages.
  const service = await startTestService();
  const engine = name === 'desktop' ? await desktopEngine(service) : await chromiumEngine(service, site.origin);
  const samples: Sample[] = [];
  results.set(name, samples);
  try {
    await runSession(engine, service, samples);
  } catch (error) {
    failed.push(name);
    console.error(`[${name}] the session failed: ${(error as Error).message.slice(0, 600)}`);
  } finally {
    await engine.close();
    await service.close();
    if (name === 'desktop') stopDisplay();
  }
}
await site.close();

// ---- the table ----

const cell = (value: number | null | undefined, digits = 0) => (value === null || value === undefined ? 'n/a' : value.toFixed(digits));
const find = (samples: Sample[], label: string) => samples.find((s) => s.label === label);
const growth = (samples: Sample[], read: (s: Sample) => number | null) => {
  const from = find(samples, `minute ${GROWTH_FROM_MINUTE}`);
  const last = samples.at(-1);
  if (!from || !last || last === from) return null;
  const a = read(from);
  const b = read(last);
  return a === null || b === null ? null : (b - a) / a;
};
const verdict = (ok: boolean | null) => (ok === null ? '' : ok ? 'meets' : 'MISSES');
const rows: [string, (samples: Sample[], engine: string) => string, string][] = [
  ['login screen, PSS MB', (s) => cell(find(s, 'login screen')?.pssMb), `<= ${GOAL_LOGIN_MB}`],
  ['#general, PSS MB', (s) => cell(find(s, '#general')?.pssMb), `<= ${GOAL_GENERAL_MB}`],
  [`minute ${GROWTH_FROM_MINUTE}, PSS MB`, (s) => cell(find(s, `minute ${GROWTH_FROM_MINUTE}`)?.pssMb), ''],
  ['end of session, PSS MB', (s) => cell(s.at(-1)?.pssMb), ''],
  [
    `growth min ${GROWTH_FROM_MINUTE} -> end, PSS`,
    (s) => {
      const g = growth(s, (x) => x.pssMb);
      return g === null ? 'n/a' : `${(g * 100).toFixed(1)} %`;
    },
    `<= ${GOAL_GROWTH * 100} %`,
  ],
  [
    `highest after minute ${GROWTH_FROM_MINUTE}, PSS MB`,
    (s) => {
      const later = s.filter((x) => Number(x.label.split(' ')[1]) > GROWTH_FROM_MINUTE);
      return later.length ? cell(Math.max(...later.map((x) => x.pssMb))) : 'n/a';
    },
    '',
  ],
  ['end of session, USS MB', (s) => cell(s.at(-1)?.ussMb), ''],
  [
    `growth min ${GROWTH_FROM_MINUTE} -> end, USS`,
    (s) => {
      const g = growth(s, (x) => x.ussMb);
      return g === null ? 'n/a' : `${(g * 100).toFixed(1)} %`;
    },
    '',
  ],
  ['scroll frame p95 at #general, ms', (_s, e) => cell(scrolls.get(e)?.p95, 1), '< 33'],
  ['login screen, JS heap MB', (s) => cell(find(s, 'login screen')?.heapMb, 1), ''],
  ['#general, JS heap MB', (s) => cell(find(s, '#general')?.heapMb, 1), ''],
  ['end of session, JS heap MB', (s) => cell(s.at(-1)?.heapMb, 1), ''],
  [
    `growth min ${GROWTH_FROM_MINUTE} -> end, heap`,
    (s) => {
      const g = growth(s, (x) => x.heapMb);
      return g === null ? 'n/a' : `${(g * 100).toFixed(1)} %`;
    },
    '',
  ],
];
const checks = (s: Sample[]): (boolean | null)[] => {
  const login = find(s, 'login screen')?.pssMb;
  const general = find(s, '#general')?.pssMb;
  const g = growth(s, (x) => x.pssMb);
  return [
    login === undefined ? null : login <= GOAL_LOGIN_MB,
    general === undefined ? null : general <= GOAL_GENERAL_MB,
    null,
    null,
    g === null ? null : g <= GOAL_GROWTH,
    null,
    null,
    null,
    null,
    null,
    null,
    null,
    null,
  ];
};
console.log();
console.log(`${''.padEnd(32)}${engines.map((e) => e.padStart(18)).join(' ')} ${'goal'.padStart(10)}`);
rows.forEach(([label, read, goal], i) => {
  const values = engines.map((e) => {
    const s = results.get(e);
    if (!s || s.length === 0) return 'failed'.padStart(18);
    const ok = checks(s)[i];
    return `${read(s, e)}${ok === null ? '' : ` ${verdict(ok)}`}`.padStart(18);
  });
  console.log(`${label.padEnd(32)}${values.join(' ')} ${goal.padStart(10)}`);
});
const perMinute = (e: string, read: (s: Sample) => number) =>
  (results.get(e) ?? [])
    .filter((s) => s.label.startsWith('minute'))
    .map((s) => read(s).toFixed(0))
    .join(' ');
for (const e of engines) console.log(`${e} per minute, PSS MB: ${perMinute(e, (s) => s.pssMb)}; USS MB: ${perMinute(e, (s) => s.ussMb)}`);
if (failed.length) console.log(`the session failed midway in: ${failed.join(', ')} (its figures stop there)`);
process.exit(failed.length ? 1 : 0);
