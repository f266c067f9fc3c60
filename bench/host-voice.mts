// The host's room engine (the desktop app's voice) in Deep Circuit's Lounge with Chromium people (livekit-client),
// over the local service's media stand-in, against its goals:
//   - join → first remote audio: connect called → the first RTP of the other person's microphone reaches the
//     host's decoder (its "trackSubscribed" event, stamped in the page): median <= 700 ms;
//   - the other way: publish called → Chromium receives the app's microphone with energy;
//   - mouth-to-ear: a beep sounded in Chromium → its onset in what the app plays out (the speakers' monitor):
//     median <= 150 ms;
//   - CPU of the app's host process in a two-person call, both speaking, noise suppression on: <= 6 % of a core;
//   - memory the call adds to the host process (PSS, /proc/<pid>/smaps_rollup): <= 40 MB, given back after leaving,
//     over `--joins` join/leave cycles (threads of the process counted too: none may be left behind);
//   - with `--soak MINUTES`: four speakers (the app and three Chromium people) for that long, every remote
//     microphone checked to flow at every side once a minute: no lost track.
// The desktop app has a private PulseAudio whose microphone plays espeak-ng speech; Chromium's fake microphone
// plays the same.
//
// Run: node_modules/.bin/tsx bench/host-voice.mts [--joins 20] [--soak 10]   (needs build/vesmaro: scripts/build.sh)
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { startService } from '../devservice/src/index.ts';
import { launchChromium, voicePersonSwitches } from '../tests/e2e/support/chromium.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { buildVoiceRoomPage } from '../tests/e2e/support/voiceRoomPage.ts';
import { launchDesktopApp, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { startPulseAudio } from '../tests/e2e/desktop/pulseAudio.ts';
import { lounge, speechWav } from '../tests/e2e/desktop/hostVoiceRig.ts';
import { cpuTicks } from './processes.mts';

const option = (name: string, fallback: number) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
};
const joins = option('--joins', 20);
const soakMinutes = option('--soak', 0);
// 1: the page's "prepare" (the media framework loaded on a worker) comes a few seconds before the first join,
// as when a voice channel is shown; 0: the first join loads it itself.
const prepare = option('--prepare', 1);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** CPU ticks of each thread of a process, by thread name. */
function threadTicks(pid: number): Map<string, number> {
  const out = new Map<string, number>();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
      const fields = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ');
      out.set(name, (out.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]));
    } catch {
      /* the thread ended */
    }
  }
  return out;
}

const threadCount = (pid: number) => readdirSync(`/proc/${pid}/task`).length;

/** PSS of the process split into mapped files (program and library code, loaded once) and the rest (heaps, stacks). */
function pssSplit(pid: number): { files: number; anonymous: number } {
  let files = 0;
  let anonymous = 0;
  let file = false;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (mapping) file = mapping[1].startsWith('/') && !mapping[1].startsWith('/memfd:');
    else if (line.startsWith('Pss:')) {
      const kb = Number(line.split(/\s+/)[1]);
      if (file) files += kb / 1024;
      else anonymous += kb / 1024;
    }
  }
  return { files, anonymous };
}

function pssMb(pid: number): number {
  const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
    .split('\n')
    .find((l) => l.startsWith('Pss:'));
  return Number(line?.split(/\s+/)[1] ?? 0) / 1024;
}

async function until<T>(what: string, check: () => Promise<T | undefined>, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => undefined);
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

interface Inbound {
  source: string;
  packetsReceived: number;
  totalAudioEnergy: number;
}

const speech = speechWav('bench-host-voice', 'Benchmarking the voice room of the desktop app. One, two, three, four.', 20);
const mediaLog: string[] = [];
const [service, dir, pulse] = await Promise.all([
  startService({ port: 0, scenario: 'demo', control: true, mediaLog: (line) => mediaLog.push(line) }),
  buildVoiceRoomPage(),
  startPulseAudio(),
]);
const site = await serveStatic(dir);
const room = await lounge(service.origin);
const { ids } = room;

const browser = await launchChromium(voicePersonSwitches(speech));
const app = await launchDesktopApp({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
const player = pulse.play(speech);
const row = (what: string, value: string, goal: string) => console.log(`| ${what} | ${value} | ${goal} |`);

/** A Chromium person in the Lounge; `beeper` publishes a tone that sounds on `beep` instead of the speech. */
async function person(username: string, beeper = false): Promise<Page> {
  const page = await (await browser.newContext()).newPage();
  const grant = await room.grant(username);
  await page.goto(site.origin + '/');
  await page.evaluate(([url, token]) => (window as any).voiceTest.join(url, token), [grant.url, grant.token]);
  await page.evaluate((tone) => (tone ? (window as any).voiceTest.publishBeeper() : (window as any).voiceTest.publishMicrophone()), beeper);
  return page;
}
const inbound = (page: Page, identity: string) =>
  page.evaluate((id) => (window as any).voiceTest.inbound(id), identity) as Promise<Inbound[]>;
const micPackets = async (page: Page, identity: string) =>
  (await inbound(page, identity)).find((r) => r.source === 'microphone')?.packetsReceived ?? 0;
const voiceEvents = () => app.execute<{ type: string; at: number; identity?: string; trackSid?: string }[]>('return window.__voiceEvents');
const subscribedSid = async (identity: string) =>
  (await voiceEvents()).find((e) => e.type === 'trackSubscribed' && e.identity === identity)?.trackSid;

async function voice(op: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const result = await app.invoke(`plugin:voice|${op}`, args);
  if (!result.ok) throw new Error(`voice ${op} failed: ${JSON.stringify(result.error)}`);
  return result.value;
}

async function joinApp(): Promise<number> {
  const grant = await room.grant('demo');
  const started = await app.execute<number>('window.__voiceEvents = []; return performance.now()');
  await voice('connect', { url: grant.url, token: grant.token });
  return started;
}

/**
 * Records what the app plays (the speakers' monitor) until `stop` is called; `onsets(after)` finds the first
 * sample above -20 dBFS at or after each wall-clock time given.
 */
function recordSpeakers() {
  const samples: { at: number; chunk: Buffer }[] = [];
  const rec = spawn('parec', ['-d', 'speakers.monitor', '--format=s16le', '--rate=48000', '--channels=1', '--raw', '--latency-msec=5'], {
    env: { ...process.env, PULSE_SERVER: pulse.server },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  rec.stdout.on('data', (chunk: Buffer) => samples.push({ at: Date.now(), chunk }));
  return {
    stop: () => rec.kill('SIGTERM'),
    onset(after: number): number | null {
      for (const { at, chunk } of samples) {
        const count = chunk.length / 2;
        const start = at - (count / 48000) * 1000;
        if (at < after) continue;
        for (let i = 0; i < count; i++) {
          const time = start + (i / 48000) * 1000;
          if (time >= after && Math.abs(chunk.readInt16LE(i * 2)) > 3277) return time;
        }
      }
      return null;
    },
  };
}

try {
  await app.session.setScriptTimeout(30_000);
  const mert = await person('mert');
  await app.execute(
    `window.__voiceEvents = [];
     window.__VESMARO_BRIDGE__.listen('vesmaro://voice', (e) => window.__voiceEvents.push({ at: performance.now(), ...e.payload }));`,
  );
  const pid = app.appPid()!;
  const cpuOver = async (ms: number) => {
    const ticks = cpuTicks(pid);
    const start = Date.now();
    await sleep(ms);
    return ((cpuTicks(pid) - ticks) / 100 / ((Date.now() - start) / 1000)) * 100;
  };

  if (soakMinutes > 0) {
    // Four speakers: the app joins first, the three others after it (each a renegotiation of its subscriber).
    await joinApp();
    await voice('publish_microphone', { deviceId: null, noiseSuppression: true });
    const people: [string, Page][] = [['mert', mert]];
    for (const username of ['ayla', 'jonas']) people.push([username, await person(username)]);
    const identities = people.map(([username]) => ids[username]);
    for (const identity of identities) {
      const sid = await until(`the app receiving ${identity}`, () => subscribedSid(identity));
      await voice('attach', { trackSid: sid });
    }
    const threadsAtStart = threadCount(pid);
    const pssAtStart = pssMb(pid);
    const everyone = [ids.demo, ...identities];
    const last = new Map<string, number>();
    const lost: string[] = [];
    let checks = 0;
    const started = Date.now();
    while (Date.now() - started < soakMinutes * 60_000) {
      await sleep(60_000);
      checks += 1;
      // Every Chromium person receives everyone else's microphone, and more of it than a minute ago.
      for (const [username, page] of people) {
        for (const identity of everyone) {
          if (identity === ids[username]) continue;
          const key = `${username} <- ${identity}`;
          const packets = await micPackets(page, identity);
          if (packets <= (last.get(key) ?? 0)) lost.push(`${key} at minute ${checks}`);
          last.set(key, packets);
        }
      }
      // The app plays each of them: one at a time, its playback has energy.
      for (const identity of identities) {
        const sid = await subscribedSid(identity);
        if (!sid) {
          lost.push(`demo <- ${identity} at minute ${checks} (not subscribed)`);
          continue;
        }
        for (const other of identities) if (other !== identity) await voice('detach', { trackSid: (await subscribedSid(other))! });
        const recording = recordSpeakers();
        const from = Date.now();
        await sleep(1500);
        recording.stop();
        if (recording.onset(from) === null) lost.push(`demo <- ${identity} at minute ${checks} (silent)`);
        for (const other of identities) await voice('attach', { trackSid: (await subscribedSid(other))! });
      }
    }
    const cpu = await cpuOver(10_000);
    console.log(`\nHost room engine, four speakers for ${soakMinutes} minutes (${checks} checks of every track)\n`);
    console.log('| figure | measured | goal |\n|---|---|---|');
    row('tracks lost', lost.length === 0 ? 'none' : lost.join('; '), 'none');
    row('host process CPU, four-person call, RNNoise on', `${cpu.toFixed(1)} % of one core`, '');
    row(
      'host threads / PSS at the start → the end',
      `${threadsAtStart} → ${threadCount(pid)} / ${pssAtStart.toFixed(0)} → ${pssMb(pid).toFixed(0)} MB`,
      'flat',
    );
  } else {
    const idleCpu = await cpuOver(10_000);
    const idle = pssMb(pid);
    const idleSplit = pssSplit(pid);
    const idleThreads = threadCount(pid);
    let warmup = '';
    if (prepare) {
      const ticks = cpuTicks(pid);
      await voice('prepare');
      await sleep(3000);
      const split = pssSplit(pid);
      warmup =
        `${(cpuTicks(pid) - ticks) * 10} ms of CPU, PSS ${idle.toFixed(0)} → ${pssMb(pid).toFixed(0)} MB ` +
        `(mapped files ${idleSplit.files.toFixed(0)} → ${split.files.toFixed(0)}, the rest ${idleSplit.anonymous.toFixed(0)} → ${split.anonymous.toFixed(0)})`;
    }
    const afterLeaves: number[] = [];
    const threadsAfterLeaves: number[] = [];
    const firstAudio: number[] = [];
    const heard: number[] = [];
    for (let i = 0; i < joins; i++) {
      const started = await joinApp();
      const subscribed = await until('the first remote audio', async () => (await voiceEvents()).find((e) => e.type === 'trackSubscribed'));
      firstAudio.push(subscribed.at - started);
      const before = Date.now();
      await voice('publish_microphone', { deviceId: null, noiseSuppression: true });
      await until('mert hearing the app', async () => {
        const readings = await inbound(mert, ids.demo);
        return readings.find((r) => r.source === 'microphone' && r.totalAudioEnergy > 0);
      });
      heard.push(Date.now() - before);
      if (i < joins - 1) {
        await voice('disconnect');
        await sleep(1000);
        afterLeaves.push(pssMb(pid));
        threadsAfterLeaves.push(threadCount(pid));
      }
    }

    // The last join stays for the call figures: both speak, the app plays mert.
    await voice('attach', { trackSid: (await subscribedSid(ids.mert))! });
    await sleep(5000);
    const threadsBefore = threadTicks(pid);
    const cpu = await cpuOver(20_000);
    const threads = [...threadTicks(pid)]
      .map(([name, ticks]) => [name, ((ticks - (threadsBefore.get(name) ?? 0)) / 100 / 20) * 100] as const)
      .filter(([, share]) => share >= 0.2)
      .sort((a, b) => b[1] - a[1]);
    await voice('set_noise_suppression', { enabled: false });
    const cpuRaw = await cpuOver(20_000);
    await voice('set_noise_suppression', { enabled: true });
    const inCall = pssMb(pid);
    const inCallSplit = pssSplit(pid);
    const inCallThreads = threadCount(pid);

    // Mouth-to-ear: jonas beeps; the app plays only him.
    const jonas = await person('jonas', true);
    const jonasSid = await until('the app receiving jonas', () => subscribedSid(ids.jonas));
    await voice('detach', { trackSid: (await subscribedSid(ids.mert))! });
    await voice('attach', { trackSid: jonasSid });
    await sleep(1500);
    const recording = recordSpeakers();
    const mouthToEar: number[] = [];
    for (let i = 0; i < 10; i++) {
      await sleep(700);
      const at = await jonas.evaluate(() => (window as any).voiceTest.beep(150) as number);
      await sleep(500);
      const onset = recording.onset(at - 5);
      if (onset !== null) mouthToEar.push(onset - at);
    }
    recording.stop();
    await jonas.evaluate(() => (window as any).voiceTest.leave());

    await voice('disconnect');
    await sleep(5000);
    const after = pssMb(pid);
    const afterSplit = pssSplit(pid);
    const afterThreads = threadCount(pid);

    console.log(`\nHost room engine, ${joins} joins (Xvfb, PulseAudio null sink, loopback media stand-in)\n`);
    console.log('| figure | measured | goal |\n|---|---|---|');
    row(
      'join → first remote audio at the host, median',
      `${median(firstAudio).toFixed(0)} ms (${firstAudio.map((v) => v.toFixed(0)).join(', ')})`,
      '<= 700 ms',
    );
    row(`the first join of the process, ${prepare ? 'after "prepare"' : 'no "prepare"'}`, `${firstAudio[0].toFixed(0)} ms`, '<= 700 ms');
    if (prepare) row('  the warm-up itself ("prepare", idle)', warmup, 'small');
    row('publish → the other side receives energy, median', `${median(heard).toFixed(0)} ms`, '');
    row(
      'mouth-to-ear, Chromium beep → the app plays it, median',
      mouthToEar.length ? `${median(mouthToEar).toFixed(0)} ms (${mouthToEar.map((v) => v.toFixed(0)).join(', ')})` : 'no beep heard',
      '<= 150 ms',
    );
    row('host process CPU, two-person call, RNNoise on', `${cpu.toFixed(1)} % of one core`, '<= 6 %');
    row('  the same with RNNoise off / the app idle before joining', `${cpuRaw.toFixed(1)} / ${idleCpu.toFixed(1)} %`, '');
    row('  by thread (RNNoise on)', threads.map(([name, share]) => `${name} ${share.toFixed(1)}`).join(', '), '');
    row(
      'host PSS: idle / in call / after leaving',
      `${idle.toFixed(0)} / ${inCall.toFixed(0)} / ${after.toFixed(0)} MB (+${(inCall - idle).toFixed(1)} MB in call, +${(after - idle).toFixed(1)} MB left)`,
      '<= +40 MB, released',
    );
    const split = (p: { files: number; anonymous: number }) => `${p.files.toFixed(0)} + ${p.anonymous.toFixed(0)}`;
    row('  of which mapped files + the rest (heaps, stacks)', `${split(idleSplit)} / ${split(inCallSplit)} / ${split(afterSplit)} MB`, '');
    row(`host PSS after each of the first ${afterLeaves.length} leaves`, afterLeaves.map((v) => v.toFixed(0)).join(', ') + ' MB', 'flat');
    row(
      'host threads: idle / in call / after each leave / at the end',
      `${idleThreads} / ${inCallThreads} / ${threadsAfterLeaves.join(', ')} / ${afterThreads}`,
      'back to idle',
    );
  }
} catch (error) {
  console.log(mediaLog.join('\n'));
  console.log(app.driverLog());
  throw error;
} finally {
  player.stop();
  await app.close();
  await browser.close();
  await Promise.all([site.close(), service.close(), pulse.close()]);
  stopDisplay();
}
// Nothing of the run may keep the process waiting (a lingering browser connection did).
process.exit(process.exitCode ?? 0);
