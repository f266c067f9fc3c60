// The host's room engine (the desktop app's voice) in Deep Circuit's Lounge with a Chromium person, over the local
// service's media stand-in, against its goals:
//   - join → first remote audio: connect called → the first RTP of the other person's microphone reaches the
//     host's decoder (its "trackSubscribed" event, stamped in the page): median <= 700 ms;
//   - the other way: publish called → Chromium receives the app's microphone with energy;
//   - CPU of the app's host process in a two-person call, both speaking, noise suppression on: <= 6 % of a core;
//   - memory the call adds to the host process (PSS, /proc/<pid>/smaps_rollup): <= 40 MB, given back after leaving.
// The desktop app has a private PulseAudio whose microphone plays espeak-ng speech; Chromium's fake microphone
// plays the same.
//
// Run: node_modules/.bin/tsx bench/host-voice.mts [--joins 5]    (needs build/vesmaro: scripts/build.sh)
import { readdirSync, readFileSync } from 'node:fs';
import { startService } from '../devservice/src/index.ts';
import { benchDisplay, servicePort, sitePort } from './launch.mts';
import { launchChromium, voicePersonSwitches } from '../tests/e2e/support/chromium.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { buildVoiceRoomPage } from '../tests/e2e/support/voiceRoomPage.ts';
import { launchDesktopApp, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { startPulseAudio } from '../tests/e2e/desktop/pulseAudio.ts';
import { lounge, speechWav } from '../tests/e2e/desktop/hostVoiceRig.ts';

const joins = Number(process.argv[process.argv.indexOf('--joins') + 1]) || 5;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function cpuTicks(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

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

const speech = speechWav('bench-host-voice', 'Benchmarking the voice room of the desktop app. One, two, three, four.', 20);
const mediaLog: string[] = [];
const [service, dir, pulse] = await Promise.all([
  startService({ port: servicePort(), scenario: 'demo', control: true, mediaLog: (line) => mediaLog.push(line) }),
  buildVoiceRoomPage(),
  startPulseAudio(),
]);
const site = await serveStatic(dir, undefined, sitePort());
const room = await lounge(service.origin);
const { ids } = room;
const grantFor = (username: string) => room.grant(username);

const browser = await launchChromium(voicePersonSwitches(speech));
await benchDisplay();
const app = await launchDesktopApp({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
const player = pulse.play(speech);
try {
  await app.session.setScriptTimeout(30_000);
  const person = await (await browser.newContext()).newPage();
  const mert = await grantFor('mert');
  await person.goto(site.origin + '/');
  await person.evaluate(([url, token]) => (window as any).voiceTest.join(url, token), [mert.url, mert.token]);
  await person.evaluate(() => (window as any).voiceTest.publishMicrophone());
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
  const idleCpu = await cpuOver(10_000);
  const idle = pssMb(pid);
  const afterLeaves: number[] = [];

  const firstAudio: number[] = [];
  const heard: number[] = [];
  for (let i = 0; i < joins; i++) {
    const grant = await grantFor('demo');
    const started = await app.execute<number>('window.__voiceEvents = []; return performance.now()');
    const joined = await app.invoke('plugin:voice|connect', { url: grant.url, token: grant.token });
    if (!joined.ok) throw new Error(`join failed: ${JSON.stringify(joined.error)}`);
    const subscribed = await until('the first remote audio', async () =>
      (await app.execute<{ type: string; at: number }[]>('return window.__voiceEvents')).find((e) => e.type === 'trackSubscribed'),
    );
    firstAudio.push(subscribed.at - started);
    const before = Date.now();
    await app.invoke('plugin:voice|publish_microphone', { deviceId: null, noiseSuppression: true });
    await until('mert hearing the app', async () => {
      const readings = (await person.evaluate((id) => (window as any).voiceTest.inbound(id), ids.demo)) as {
        source: string;
        totalAudioEnergy: number;
      }[];
      return readings.find((r) => r.source === 'microphone' && r.totalAudioEnergy > 0);
    });
    heard.push(Date.now() - before);
    if (i < joins - 1) {
      await app.invoke('plugin:voice|disconnect');
      await sleep(500);
      afterLeaves.push(pssMb(pid));
    }
  }

  // The last join stays for the call figures: both speak, the app plays mert.
  const sid = (await app.execute<{ type: string; trackSid?: string }[]>('return window.__voiceEvents')).find(
    (e) => e.type === 'trackSubscribed',
  )!.trackSid;
  await app.invoke('plugin:voice|attach', { trackSid: sid });
  await sleep(5000);
  const threadsBefore = threadTicks(pid);
  const cpu = await cpuOver(20_000);
  const threads = [...threadTicks(pid)]
    .map(([name, ticks]) => [name, ((ticks - (threadsBefore.get(name) ?? 0)) / 100 / 20) * 100] as const)
    .filter(([, share]) => share >= 0.2)
    .sort((a, b) => b[1] - a[1]);
  await app.invoke('plugin:voice|set_noise_suppression', { enabled: false });
  const cpuRaw = await cpuOver(20_000);
  const inCall = pssMb(pid);
  await app.invoke('plugin:voice|disconnect');
  await sleep(5000);
  const after = pssMb(pid);

  const row = (what: string, value: string, goal: string) => console.log(`| ${what} | ${value} | ${goal} |`);
  console.log(`\nHost room engine, ${joins} joins (Xvfb, PulseAudio null sink, loopback media stand-in)\n`);
  console.log('| figure | measured | goal |\n|---|---|---|');
  row(
    'join → first remote audio at the host, median',
    `${median(firstAudio).toFixed(0)} ms (${firstAudio.map((v) => v.toFixed(0)).join(', ')})`,
    '<= 700 ms',
  );
  row('publish → the other side receives energy, median', `${median(heard).toFixed(0)} ms (${heard.join(', ')})`, '');
  row('host process CPU, two-person call, RNNoise on', `${cpu.toFixed(1)} % of one core`, '<= 6 %');
  row('  the same with RNNoise off / the app idle before joining', `${cpuRaw.toFixed(1)} / ${idleCpu.toFixed(1)} %`, '');
  row(
    'host PSS: idle / in call / after leaving',
    `${idle.toFixed(0)} / ${inCall.toFixed(0)} / ${after.toFixed(0)} MB (+${(inCall - idle).toFixed(1)} MB in call)`,
    '<= +40 MB, released',
  );
  row('  by thread (RNNoise on)', threads.map(([name, share]) => `${name} ${share.toFixed(1)}`).join(', '), '');
  row('host PSS after each of the first leaves', afterLeaves.map((v) => v.toFixed(0)).join(', ') + ' MB', 'flat');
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
