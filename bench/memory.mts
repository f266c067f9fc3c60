// Memory of the app over a session, in the desktop app (the real executable under a virtual display, driven by
// WebKitWebDriver) and in Chromium (the built front end on a loopback server): PSS of all the app's processes
// from /proc/<pid>/smaps_rollup and the page's JS heap where the engine reports it, for
//   1. the login screen (10 s after the form shows),
//   2. demo signed in with Deep Circuit #general open, 10 s after its messages show,
//   3. a scripted session: another member writes 2 messages a second into the open channel (the local service's
//      control interface), the person switches channel every 30 s and server every 2 minutes through the UI, opens
//      the notification center and a direct conversation now and then; a full sample every minute and the
//      memory alone every 5 s.
// Each sample gives PSS, USS (private pages) and private dirty memory (the private pages written: heaps, not
// the libraries' clean pages, which turn shared when another program maps the same files), by process.
// A collecting engine saws up and down, so two single samples say little about growth: the session's figures are
// the trend of its post-collection lows (the low after each drop, fitted by least squares, MB per minute) and its
// peak beside the #general figure.
// Goals: login <= 250 MB, #general <= 300 MB PSS; post-collection lows rise <= 1 MB/min; peak <= 1.3x #general.
// With --stay the person keeps #general open the whole session (the open channel's own bound is what counts).
// Run from the repository root: node_modules/.bin/tsx bench/memory.mts [--minutes 20] [--engine desktop|chromium|both] [--stay]
//   [--service-port N] [--site-port N] [--display :N]   (the desktop engine needs build/vesmaro: scripts/build.sh).
import { readFileSync } from 'node:fs';
import type { Browser } from 'playwright-core';
import type { AppDriver } from '../tests/e2e/scenarios/driver.ts';
import { signIn } from '../tests/e2e/scenarios/loginScenarios.ts';
import { ws } from '../tests/e2e/scenarios/workspaceScenarios.ts';
import type { RunningService } from '../tests/e2e/support/service.ts';
import type { StaticSite } from '../tests/e2e/support/staticServer.ts';
import {
  arg,
  benchDisplay,
  engines as engineArg,
  flag,
  launchChromium,
  openApp,
  serveFrontEnd,
  startBenchService,
  stopBenchDisplay,
  type BenchApp,
} from './launch.mts';
import { processTable, processTree } from './processes.mts';

const minutes = Number(arg('minutes', '20'));
const stay = flag('stay');
if (!(minutes >= 1)) {
  console.error('usage: bench/memory.mts [--minutes N] [--engine desktop|chromium|both] [--stay]');
  process.exit(2);
}
// The desktop first: its figures are the ones the goals are about.
const engines = engineArg().sort((a) => (a === 'desktop' ? -1 : 1));

const GOAL_LOGIN_MB = 250;
const GOAL_GENERAL_MB = 300;
/** The post-collection lows may rise this much a minute. */
const GOAL_LOW_SLOPE = 1;
/** The session's peak beside the #general figure. */
const GOAL_PEAK_RATIO = 1.3;
/** The first minutes of the session fill the caches of the channels visited: lows are fitted after them. */
const WARM_UP_MINUTES = 2;
/** Memory-only samples between the full ones. */
const FINE_SAMPLE_MS = 5000;
const WRITER = 'jonas'; // a member of all three of demo's servers
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- processes and their memory ----

function withDescendants(root: number): number[] {
  if (root <= 0) throw new Error('the app process was not found');
  return processTree(root);
}

interface Memory {
  pss: number;
  uss: number;
  dirty: number;
}

/**
 * PSS, the private part (USS) and the private dirty part of a process in kB. PSS splits shared pages among all
 * processes that map them, other programs on the machine included (other Chromiums, other web views); USS counts
 * a library's clean pages only while no other program maps them; private dirty memory (heaps, written pages)
 * depends on neither.
 */
function memoryKb(pid: number): Memory {
  try {
    const lines = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n');
    const field = (name: string) => Number(lines.find((l) => l.startsWith(name))?.split(/\s+/)[1] ?? 0);
    const dirty = field('Private_Dirty:');
    return { pss: field('Pss:'), uss: field('Private_Clean:') + dirty, dirty };
  } catch {
    return { pss: 0, uss: 0, dirty: 0 };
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
  /** Minutes since the busy session began (negative before it). */
  atMinute: number;
  pssMb: number;
  ussMb: number;
  dirtyMb: number;
  /** By role (host, web, network, gpu, ...), in MB. */
  byRole: Record<string, Memory>;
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
  const app: BenchApp = await openApp('desktop', { service });
  return {
    name: 'desktop',
    driver: app.driver,
    root: () => app.desktop?.app.appPid() ?? 0,
    // WebKit gives a page no reading of its JS heap (no performance.memory, no inspector protocol through WebDriver).
    heapMb: async () => null,
    close: () => app.close(),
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

async function chromiumEngine(service: RunningService, site: StaticSite): Promise<Engine> {
  const browser: Browser = await launchChromium();
  const app = await openApp('chromium', { service, site, browser });
  const page = app.page!;
  const cdp = await page.context().newCDPSession(page);
  return {
    name: 'chromium',
    driver: app.driver,
    root: chromiumRoot,
    heapMb: async () => {
      // What the page holds after a full collection: garbage is no leak.
      await cdp.send('HeapProfiler.collectGarbage');
      const usage = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number };
      return usage.usedSize / 1024 / 1024;
    },
    close: async () => {
      await app.close().catch(() => undefined);
      await browser.close().catch(() => undefined);
    },
  };
}

/** The memory of the engine's processes now: totals and by role, in MB. */
function readMemory(engine: Engine): { total: Memory; byRole: Record<string, Memory> } {
  const byRole: Record<string, Memory> = {};
  const total: Memory = { pss: 0, uss: 0, dirty: 0 };
  for (const pid of withDescendants(engine.root())) {
    const kb = memoryKb(pid);
    if (!kb.pss) continue;
    const role = (byRole[roleOf(pid)] ??= { pss: 0, uss: 0, dirty: 0 });
    for (const key of ['pss', 'uss', 'dirty'] as const) {
      role[key] += kb[key] / 1024;
      total[key] += kb[key] / 1024;
    }
  }
  return { total, byRole };
}

let sessionStart = 0;
const minutesNow = () => (sessionStart ? (Date.now() - sessionStart) / 60_000 : -1);

async function sample(engine: Engine, label: string): Promise<Sample> {
  const { total, byRole } = readMemory(engine);
  const heapMb = await engine.heapMb();
  const nodes = await engine.driver.evaluate<number>('return document.getElementsByTagName("*").length');
  const s: Sample = {
    label,
    atMinute: minutesNow(),
    pssMb: total.pss,
    ussMb: total.uss,
    dirtyMb: total.dirty,
    byRole,
    heapMb,
    nodes,
  };
  const roles = Object.entries(byRole)
    .sort((a, b) => b[1].pss - a[1].pss)
    .map(([role, mb]) => `${role} ${mb.pss.toFixed(0)}/${mb.uss.toFixed(0)}/${mb.dirty.toFixed(0)}`)
    .join(', ');
  console.log(
    `[${engine.name}] ${label}: PSS ${total.pss.toFixed(1)} MB, USS ${total.uss.toFixed(1)} MB, private dirty ${total.dirty.toFixed(1)} MB ` +
      `(PSS/USS/dirty: ${roles}); heap ${heapMb === null ? 'n/a' : heapMb.toFixed(1) + ' MB'}; ${nodes} elements`,
  );
  return s;
}

/** A memory-only reading for the fine series. */
interface Reading {
  atMinute: number;
  total: Memory;
  web: Memory;
  host: Memory;
}

/** Reads the memory every FINE_SAMPLE_MS into `into` until the answered stop is called. */
function sampleEvery(engine: Engine, into: Reading[]): () => void {
  const zero: Memory = { pss: 0, uss: 0, dirty: 0 };
  const timer = setInterval(() => {
    try {
      const { total, byRole } = readMemory(engine);
      into.push({ atMinute: minutesNow(), total, web: byRole.web ?? zero, host: byRole.host ?? zero });
    } catch {
      /* the app went away: the session says so */
    }
  }, FINE_SAMPLE_MS);
  return () => clearInterval(timer);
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
async function runSession(engine: Engine, service: RunningService, samples: Sample[], readings: Reading[]): Promise<void> {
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
  sessionStart = started;
  const stopSampling = sampleEvery(engine, readings);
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
    stopSampling();
    sessionStart = 0;
    await writer.stop();
  }
}

// ---- the run ----

if (engines.includes('desktop')) await benchDisplay();
const site = await serveFrontEnd();
const results = new Map<string, Sample[]>();
const series = new Map<string, Reading[]>();
const failed: string[] = [];
const scrolls = new Map<string, { p50: number; p95: number }>();
console.log(`Memory over a ${minutes}-minute session (${engines.join(', ')}; loopback; shared machine: figures include its load)`);
for (const name of engines) {
  // A fresh world per engine: the session adds thousands of messages.
  const service = await startBenchService();
  const engine = name === 'desktop' ? await desktopEngine(service) : await chromiumEngine(service, site);
  const samples: Sample[] = [];
  const readings: Reading[] = [];
  results.set(name, samples);
  series.set(name, readings);
  try {
    await runSession(engine, service, samples, readings);
  } catch (error) {
    failed.push(name);
    console.error(`[${name}] the session failed: ${(error as Error).message.slice(0, 600)}`);
  } finally {
    await engine.close();
    await service.close();
  }
}
await site.close();
stopBenchDisplay();

// ---- the figures ----

/** Least-squares slope of y over x. */
function slope(points: { x: number; y: number }[]): number | null {
  if (points.length < 2) return null;
  const mx = points.reduce((a, p) => a + p.x, 0) / points.length;
  const my = points.reduce((a, p) => a + p.y, 0) / points.length;
  const sxx = points.reduce((a, p) => a + (p.x - mx) ** 2, 0);
  return sxx > 0 ? points.reduce((a, p) => a + (p.x - mx) * (p.y - my), 0) / sxx : null;
}

/** A collection is a fall of at least this much between readings. */
const COLLECTION_DROP_MB = 2;
/** A low is the least reading within this many minutes either side. */
const LOW_WINDOW_MINUTES = 0.5;

/**
 * The post-collection lows of a series: readings that are the least within LOW_WINDOW_MINUTES either side and
 * that a fall of at least COLLECTION_DROP_MB led into. Where the engine did not collect in the session (or only
 * once), the least reading of each 2-minute window stands in, which also counts the rise between collections.
 */
function lows(points: { x: number; y: number }[]): { points: { x: number; y: number }[]; collected: boolean } {
  const found = points.filter((p, i) => {
    const near = points.filter((q) => Math.abs(q.x - p.x) <= LOW_WINDOW_MINUTES);
    if (near.some((q) => q.y < p.y)) return false;
    const before = points.slice(0, i).filter((q) => p.x - q.x <= LOW_WINDOW_MINUTES);
    return before.some((q) => q.y - p.y >= COLLECTION_DROP_MB);
  });
  if (found.length >= 2) return { points: found, collected: true };
  const windows = new Map<number, { x: number; y: number }>();
  for (const p of points) {
    const w = Math.floor(p.x / 2);
    const held = windows.get(w);
    if (!held || p.y < held.y) windows.set(w, p);
  }
  return { points: [...windows.values()], collected: false };
}

interface Trend {
  slope: number | null;
  lows: number;
  collected: boolean;
  peak: number;
  peakAt: number;
}

function trend(readings: Reading[], read: (r: Reading) => number): Trend | null {
  const points = readings.filter((r) => r.atMinute >= WARM_UP_MINUTES).map((r) => ({ x: r.atMinute, y: read(r) }));
  if (points.length < 4) return null;
  const found = lows(points);
  const all = readings.map((r) => ({ x: r.atMinute, y: read(r) }));
  const top = all.reduce((a, p) => (p.y > a.y ? p : a), all[0]);
  return { slope: slope(found.points), lows: found.points.length, collected: found.collected, peak: top.y, peakAt: top.x };
}

const cell = (value: number | null | undefined, digits = 0) => (value === null || value === undefined ? 'n/a' : value.toFixed(digits));
const find = (samples: Sample[], label: string) => samples.find((s) => s.label === label);
const verdict = (ok: boolean | null) => (ok === null ? '' : ok ? ' meets' : ' MISSES');
const measures: [string, (r: Reading) => number, (s: Sample) => number][] = [
  ['private dirty', (r) => r.total.dirty, (s) => s.dirtyMb],
  ['PSS', (r) => r.total.pss, (s) => s.pssMb],
  ['USS', (r) => r.total.uss, (s) => s.ussMb],
  ['web process private dirty', (r) => r.web.dirty, (s) => s.byRole.web?.dirty ?? 0],
  ['host (UI) process private dirty', (r) => r.host.dirty, (s) => s.byRole.host?.dirty ?? 0],
];

const rows: [string, (engine: string) => string, string][] = [
  ['login screen, PSS MB', (e) => cellWith(find(results.get(e)!, 'login screen')?.pssMb, (v) => v <= GOAL_LOGIN_MB), `<= ${GOAL_LOGIN_MB}`],
  ['#general, PSS MB', (e) => cellWith(find(results.get(e)!, '#general')?.pssMb, (v) => v <= GOAL_GENERAL_MB), `<= ${GOAL_GENERAL_MB}`],
  [
    '#general, USS / private dirty MB',
    (e) => `${cell(find(results.get(e)!, '#general')?.ussMb)} / ${cell(find(results.get(e)!, '#general')?.dirtyMb)}`,
    '',
  ],
];
function cellWith(value: number | undefined, ok: (v: number) => boolean, digits = 0): string {
  return value === undefined ? 'n/a' : `${value.toFixed(digits)}${verdict(ok(value))}`;
}
for (const [name, read, readSample] of measures) {
  const judged = name === 'private dirty' || name === 'PSS';
  rows.push([
    `${name}: post-collection lows, MB/min`,
    (e) => {
      const t = trend(series.get(e) ?? [], read);
      if (!t || t.slope === null) return 'n/a';
      return `${t.slope >= 0 ? '+' : ''}${t.slope.toFixed(2)} (${t.lows}${t.collected ? '' : ' win'})${judged ? verdict(t.slope <= GOAL_LOW_SLOPE) : ''}`;
    },
    judged ? `<= ${GOAL_LOW_SLOPE}` : '',
  ]);
  rows.push([
    `${name}: peak MB (x #general)`,
    (e) => {
      const t = trend(series.get(e) ?? [], read);
      const general = find(results.get(e) ?? [], '#general');
      if (!t || !general) return 'n/a';
      const times = t.peak / readSample(general);
      return `${t.peak.toFixed(0)} (${times.toFixed(2)}x)${judged ? verdict(times <= GOAL_PEAK_RATIO) : ''}`;
    },
    judged ? `<= ${GOAL_PEAK_RATIO}x` : '',
  ]);
}
rows.push(['scroll frame p95 at #general, ms', (e) => cell(scrolls.get(e)?.p95, 1), '< 33']);
rows.push([
  'JS heap login / #general / end, MB',
  (e) => {
    const s = results.get(e) ?? [];
    return `${cell(find(s, 'login screen')?.heapMb, 1)} / ${cell(find(s, '#general')?.heapMb, 1)} / ${cell(s.at(-1)?.heapMb, 1)}`;
  },
  '',
]);

console.log();
console.log(
  `lows: the least reading within ${LOW_WINDOW_MINUTES * 60} s either side after a fall of >= ${COLLECTION_DROP_MB} MB, from minute ${WARM_UP_MINUTES}, ` +
    `fitted by least squares (count in brackets; "win": no collections seen, the least of each 2-minute window); readings every ${FINE_SAMPLE_MS / 1000} s`,
);
console.log(`${''.padEnd(58)}${engines.map((e) => e.padStart(26)).join('')} ${'goal'.padStart(8)}`);
for (const [label, read, goal] of rows) {
  const values = engines.map((e) => ((results.get(e)?.length ?? 0) === 0 ? 'failed' : read(e)).padStart(26));
  console.log(`${label.padEnd(58)}${values.join('')} ${goal.padStart(8)}`);
}
const perMinute = (e: string, read: (s: Sample) => number) =>
  (results.get(e) ?? [])
    .filter((s) => s.label.startsWith('minute'))
    .map((s) => read(s).toFixed(0))
    .join(' ');
for (const e of engines) {
  console.log(`${e} per minute, PSS MB: ${perMinute(e, (s) => s.pssMb)}`);
  console.log(`${e} per minute, USS MB: ${perMinute(e, (s) => s.ussMb)}`);
  console.log(
    `${e} per minute, private dirty MB (web process): ${perMinute(e, (s) => s.dirtyMb)} (${perMinute(e, (s) => s.byRole.web?.dirty ?? 0)})`,
  );
  const t = trend(series.get(e) ?? [], (r) => r.web.dirty);
  if (t) {
    const found = lows((series.get(e) ?? []).filter((r) => r.atMinute >= WARM_UP_MINUTES).map((r) => ({ x: r.atMinute, y: r.web.dirty })));
    console.log(`${e} web process lows (minute: MB): ${found.points.map((p) => `${p.x.toFixed(1)}: ${p.y.toFixed(0)}`).join(', ')}`);
  }
}
if (failed.length) console.log(`the session failed midway in: ${failed.join(', ')} (its figures stop there)`);
process.exit(failed.length ? 1 : 0);
