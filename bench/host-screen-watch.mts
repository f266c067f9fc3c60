// Watching somebody's 1080p30 screen share in the desktop app, where the host's room engine receives the video
// and the page decodes it (WebCodecs VideoDecoder onto a canvas), against the alternative of a native overlay.
//
// Part 1, the path the app takes: a Chromium person shares a 1920x1080 canvas drawn at 30 frames/s
// (livekit-client, one layer, 5 Mbit/s at most) in Deep Circuit's Lounge; the desktop app joins from its channel list and
//   - not watching (the stream is paused by the media server): CPU of the host and of the web process;
//   - watching (the stream view open): the same, frames drawn per second, the latency from the host sending a
//     frame to the page drawing it, the decode time, the bitrate (the view's own figures, data-* on its canvas).
// Part 2, the overlay's cost, measured without the app: the same size and rate encoded by vp8enc at 5 Mbit/s,
// decoded by GStreamer's vp8dec (what WebKitGTK's VideoDecoder runs inside too) and drawn by ximagesink
// in real time, and decoded alone as fast as it goes.
//
// Run: node_modules/.bin/tsx bench/host-screen-watch.mts [--seconds 20]    (needs build/vesmaro: scripts/build.sh)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, voicePersonSwitches } from '../tests/e2e/support/chromium.ts';
import { cpuTicks, processTree } from './processes.mts';
import { testOutput } from '../tests/e2e/support/paths.ts';
import { launchDesktopDriver } from '../tests/e2e/desktop/appDriver.ts';
import { ensureDisplay, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { joinLoungeFromTheApp, personInLounge, startLoungeRig } from '../tests/e2e/desktop/hostVoiceRig.ts';
import { speechWav } from '../tests/e2e/support/voice.ts';

const seconds = Number(process.argv[process.argv.indexOf('--seconds') + 1]) || 20;
const SIZE = { width: 1920, height: 1080 };
const TICK = 100; // clock ticks per second (USER_HZ)
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

/** The app's processes by kind: the host itself and every WebKit process below it. */
function appProcesses(root: number): Map<string, number[]> {
  const all = processTree(root);
  const out = new Map<string, number[]>();
  for (const pid of all) {
    let comm = '';
    try {
      comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    const kind = pid === root ? 'host' : comm.startsWith('WebKitWebProces') ? 'web' : comm.startsWith('WebKitNetwork') ? 'network' : null;
    if (kind) out.set(kind, [...(out.get(kind) ?? []), pid]);
  }
  return out;
}

/** % of one core each kind of process used during `ms`. */
async function cpuDuring(processes: Map<string, number[]>, ms: number): Promise<Record<string, number>> {
  const read = () => new Map([...processes].map(([kind, pids]) => [kind, pids.reduce((sum, pid) => sum + cpuTicks(pid), 0)]));
  const before = read();
  await sleep(ms);
  const after = read();
  return Object.fromEntries([...after].map(([kind, value]) => [kind, ((value - before.get(kind)!) / TICK / (ms / 1000)) * 100]));
}

async function until<T>(what: string, check: () => Promise<T | undefined>, timeoutMs = 30_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const pct = (value: number) => `${value.toFixed(1)} %`;

async function appPath() {
  const tone = speechWav('host-screen-watch-bench', 'Nobody speaks here.');
  const { service, pulse, site, room } = await startLoungeRig([]);
  await room.login('demo');
  const browser = await launchChromium(voicePersonSwitches(tone));
  const person = await personInLounge(browser, site, room, 'mert', []);
  const driver = await launchDesktopDriver({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
  try {
    await joinLoungeFromTheApp(driver);
    await person.evaluate((options) => (window as any).voiceTest.shareScreen(options), { ...SIZE, simulcast: false });
    const badge = `.voice-mini-item[data-user-id="${room.ids.mert}"] .voice-stream-badge`;
    await driver.waitFor(badge, { timeoutMs: 20_000 });
    const processes = appProcesses(driver.app.appPid()!);
    await sleep(3000);
    const idle = await cpuDuring(processes, seconds * 1000);

    await driver.click(badge);
    const canvas = '.screen-share-panel canvas.screen-share-video';
    const figures = () =>
      driver.evaluate<{ width: number; height: number; frames: number; latency: number; decode: number; kbps: number } | null>(`
        const c = document.querySelector(${JSON.stringify(canvas)});
        if (!c) return null;
        return { width: c.width, height: c.height, frames: Number(c.dataset.frames || 0), latency: Number(c.dataset.latencyMs),
                 decode: Number(c.dataset.decodeMs), kbps: Number(c.dataset.kbps) };`);
    const started = Date.now();
    await until('frames at 1920x1080', async () => {
      const f = await figures();
      return f && f.width === SIZE.width && f.height === SIZE.height && f.frames > 30 ? f : undefined;
    });
    const firstPicture = Date.now() - started;
    await sleep(3000);
    const samples: NonNullable<Awaited<ReturnType<typeof figures>>>[] = [];
    const first = (await figures())!;
    const cpu = cpuDuring(processes, seconds * 1000);
    const sampling = (async () => {
      for (let i = 0; i < seconds; i++) {
        await sleep(1000);
        const f = await figures();
        if (f) samples.push(f);
      }
    })();
    const watching = await cpu;
    await sampling;
    const last = samples.at(-1) ?? first;
    const fps = (last.frames - first.frames) / seconds;
    return { idle, watching, fps, firstPicture, samples, size: `${last.width}x${last.height}` };
  } finally {
    await driver.close();
    await browser.close();
    await Promise.all([site.close(), service.close(), pulse.close()]);
  }
}

/** The overlay path without the app: vp8dec drawing with ximagesink at 30 frames/s, and vp8dec alone. */
async function overlayPath() {
  const dir = join(testOutput, 'host-screen-watch-bench');
  mkdirSync(dir, { recursive: true });
  const file = join(dir, 'share-1080p30.mkv');
  const frames = seconds * 30;
  // Moving, detailed content at the share's bitrate limit (realtime deadline, as a sender encodes).
  execFileSync('gst-launch-1.0', [
    '-q',
    'videotestsrc',
    `num-buffers=${frames}`,
    'pattern=ball',
    'animation-mode=frames',
    'motion=wavy',
    'flip=true',
    '!',
    `video/x-raw,width=${SIZE.width},height=${SIZE.height},framerate=30/1`,
    '!',
    'textoverlay',
    'text=lorem ipsum dolor sit amet consectetur',
    'font-desc=Sans 48',
    '!',
    'vp8enc',
    'target-bitrate=5000000',
    'deadline=1',
    'cpu-used=8',
    'threads=2',
    'keyframe-max-dist=300',
    '!',
    'matroskamux',
    '!',
    'filesink',
    `location=${file}`,
  ]);
  const display = await ensureDisplay();
  const run = async (pipeline: string[]) => {
    const started = Date.now();
    const child = spawn('gst-launch-1.0', ['-q', ...pipeline], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    const pid = child.pid!;
    let last = 0;
    const timer = setInterval(() => {
      try {
        last = cpuTicks(pid);
      } catch {
        /* ended */
      }
    }, 50);
    // A sink that never prerolls would hold the run forever: the file plays in `seconds`, give it twice that.
    const limit = setTimeout(() => child.kill('SIGKILL'), seconds * 2000 + 10_000);
    await new Promise((resolve) => child.once('exit', resolve));
    clearTimeout(limit);
    clearInterval(timer);
    const wall = (Date.now() - started) / 1000;
    return { wall, cores: last / TICK / wall, cpuMs: (last / TICK) * 1000 };
  };
  const shown = await run([
    'filesrc',
    `location=${file}`,
    '!',
    'matroskademux',
    '!',
    'vp8dec',
    '!',
    'videoconvert',
    '!',
    'ximagesink',
    'sync=true',
  ]);
  const decoded = await run(['filesrc', `location=${file}`, '!', 'matroskademux', '!', 'vp8dec', '!', 'fakesink', 'sync=false']);
  return { shownCpu: shown.cores * 100, decodeMsPerFrame: decoded.cpuMs / frames };
}

const app = await appPath();
const overlay = await overlayPath();
stopDisplay();
const sum = (cpu: Record<string, number>) => Object.values(cpu).reduce((a, b) => a + b, 0);
console.log(`\nWatching a ${SIZE.width}x${SIZE.height} 30 frames/s share in the desktop app (${seconds} s each)\n`);
console.log('| | not watching (paused) | watching |');
console.log('|---|---|---|');
for (const kind of ['host', 'web', 'network']) {
  console.log(`| CPU, ${kind} process | ${pct(app.idle[kind] ?? 0)} | ${pct(app.watching[kind] ?? 0)} |`);
}
console.log(`| CPU, all | ${pct(sum(app.idle))} | ${pct(sum(app.watching))} |`);
console.log(`| frames drawn per second | - | ${app.fps.toFixed(1)} (${app.size}) |`);
console.log(
  `| host sent -> drawn, median of 1 s means | - | ${median(app.samples.map((s) => s.latency)).toFixed(1)} ms (max ${Math.max(...app.samples.map((s) => s.latency)).toFixed(1)}) |`,
);
console.log(`| decode call -> picture, median | - | ${median(app.samples.map((s) => s.decode)).toFixed(1)} ms |`);
console.log(`| bitrate, median | - | ${(median(app.samples.map((s) => s.kbps)) / 1000).toFixed(2)} Mbit/s |`);
console.log(`| view opened -> 30 frames at full size | - | ${app.firstPicture} ms |`);
console.log(`\nNative overlay's cost (GStreamer alone, same size and rate, vp8enc at 5 Mbit/s):\n`);
console.log(`| vp8dec -> videoconvert -> ximagesink at 30 frames/s | ${pct(overlay.shownCpu)} |`);
console.log(`| vp8dec alone, CPU per frame | ${overlay.decodeMsPerFrame.toFixed(1)} ms |`);
