// The voice engine in the app, in Chromium over loopback, against its goals:
//   - join click → connected, and → first remote audio heard (received energy): median <= 700 ms;
//   - mouth-to-ear: a burst in one page's microphone file → detected in the other page's received audio
//     (both sides timed on the same clock): median <= 150 ms;
//   - the other person's speaking flag (the ring in the views) on after the burst begins: <= 250 ms;
//   - CPU of one page in a 5-person room with noise suppression on: <= 15 % of one core;
//   - 20 join/leave cycles: no growth in audio elements, audio contexts, tracks or the engine's room
//     handlers; JS heap within 5 MB of the start.
// Each person who speaks is a Chromium process of its own (its fake microphone file is per process): the
// speaker plays a short burst every 2 s, the listener's microphone is silent. The three other people of the
// 5-person room share the speaker's browser.
//
// Run: node_modules/.bin/tsx bench/voice.mts     (Debian's chromium, espeak-ng and sox; builds web/dist if needed)
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { startService } from '../devservice/src/index.ts';
import { openVoicePerson, serveFrontEnd, servicePort } from './launch.mts';
import { readWorld } from '../tests/e2e/support/voice.ts';
import { median, printFigures } from './stats.mts';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import type { Person } from '../tests/e2e/browser/people.ts';
import { countMedia, mediaCounts, tapPlayback, voice } from '../tests/e2e/browser/voice/appVoice.ts';
import { testOutput } from '../tests/e2e/support/paths.ts';

const dir = join(testOutput, 'bench-voice');
mkdirSync(dir, { recursive: true });
const sox = (...args: string[]) => execFileSync('sox', ['-V1', ...args]);
// A spoken syllable, padded to 2 s: speech that noise suppression keeps, with a clear onset and a pause.
execFileSync('espeak-ng', ['-w', join(dir, 'word.wav'), '-s', '220', 'pa']);
sox(join(dir, 'word.wav'), '-r', '48000', '-c', '1', '-b', '16', join(dir, 'word48.wav'), 'gain', '-n', '-3');
sox(join(dir, 'word48.wav'), join(dir, 'burst.wav'), 'pad', '0', '2', 'trim', '0', '2');
sox('-n', '-r', '48000', '-c', '1', '-b', '16', join(dir, 'silence.wav'), 'trim', '0', '2');

// The service with its media stand-in (its log left aside), the front end, and the demo world's Lounge.
const service = await startService({ port: servicePort(), scenario: 'demo', control: true, mediaLog: () => {} });
const site = await serveFrontEnd();
const world = await readWorld(service.origin);
const lounge = world.server('Deep Circuit').channel('Lounge');
const userIds = world.ids;

const launch = (wav: string) =>
  launchChromium([
    '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${wav}`,
    '--autoplay-policy=no-user-gesture-required',
    '--allow-loopback-in-peer-connection',
    '--disable-features=WebRtcHideLocalIpsWithMdns',
  ]);
execFileSync('espeak-ng', [
  '-w',
  join(dir, 'speech-raw.wav'),
  'Testing the voice room. One, two, three, four, five, six, seven, eight, nine, ten.',
]);
sox(join(dir, 'speech-raw.wav'), '-r', '48000', '-c', '1', '-b', '16', join(dir, 'speech.wav'), 'gain', '-n', '-3');
const speakerBrowser = await launch(join(dir, 'burst.wav'));
// Joins are timed against someone who talks all the time: the first sound does not wait for a burst.
const talkerBrowser = await launch(join(dir, 'speech.wav'));
const listenerBrowser = await launch(join(dir, 'silence.wav'));

const open = (browser: Browser, username: string): Promise<Person> =>
  openVoicePerson(browser, site, service, username, [tapPlayback, countMedia], true);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const join_ = (page: Page) => page.evaluate((id) => (window as any).__vesmaroVoice.engine.joinVoiceChannel(id), lounge);
const leave = (page: Page) => page.evaluate(() => (window as any).__vesmaroVoice.engine.leaveActiveVoiceSession());
const inRoom = async (page: Page) => {
  const view = await voice(page);
  return view.inRoom && !view.connecting;
};
async function until(what: string, check: () => Promise<boolean>, ms = 20_000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(50);
  }
}

/**
 * In the page: from now on, note the wall-clock times (ms since the epoch) at which the given audio crosses
 * `threshold` after at least 300 ms below it, in 256-sample blocks. `source` "local" is the page's own
 * microphone, else the identity whose received microphone to watch.
 */
const watchOnsets = (page: Page, source: string, threshold: number) =>
  page.evaluate(
    ([who, level]) => {
      const v = (window as any).__vesmaroVoice;
      const w = window as any;
      const track: MediaStreamTrack | undefined =
        who === 'local'
          ? v.localMicrophone()
          : v
              .room()
              ?.remoteParticipants.find((p: any) => p.identity === who)
              ?.getTrackPublication('microphone')?.track?.mediaStreamTrack;
      const start = async () => {
        if (!track) throw new Error(`no microphone track of ${who}`);
        const stream = new MediaStream([track]);
        const context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
        const node = context.createScriptProcessor(256, 1, 1);
        context.createMediaStreamSource(stream).connect(node);
        node.connect(context.destination);
        const onsets: number[] = [];
        let quietSince = 0;
        node.onaudioprocess = (event) => {
          const samples = event.inputBuffer.getChannelData(0);
          let sum = 0;
          for (let i = 0; i < samples.length; i++) sum += samples[i] * samples[i];
          const rms = Math.sqrt(sum / samples.length);
          const now = performance.timeOrigin + performance.now();
          if (rms > level) {
            if (quietSince && now - quietSince > 300) onsets.push(now);
            quietSince = 0;
          } else if (!quietSince) quietSince = now;
        };
        w.__onsets = w.__onsets ?? {};
        w.__onsets[who] = { onsets, stop: () => context.close() };
      };
      return start();
    },
    [source, threshold] as const,
  );
const onsets = (page: Page, source: string) => page.evaluate((who) => (window as any).__onsets[who].onsets as number[], source);
const stopOnsets = (page: Page, source: string) => page.evaluate((who) => (window as any).__onsets[who].stop(), source);

/** In the page: wall-clock times at which `identity`'s speaking flag turned on. */
const watchSpeaking = (page: Page, identity: string) =>
  page.evaluate((id) => {
    const w = window as any;
    const times: number[] = [];
    let was = false;
    const tick = () => {
      const record = w.__vesmaroVoice.store().participants.find((p: any) => p.userId === id);
      const speaking = !!record?.isSpeaking;
      if (speaking && !was) times.push(performance.timeOrigin + performance.now());
      was = speaking;
      w.__speakingTimer = setTimeout(tick, 5);
    };
    tick();
    w.__speaking = times;
  }, identity);

const rows: [string, string, string, string][] = [];
const report = (row: [string, string, string, string]) => {
  rows.push(row);
  console.error(`[bench] ${row.join(' | ')}`);
};
const ms = (value: number) => `${value.toFixed(0)} ms`;

const speaker = await open(speakerBrowser, 'ayla');
const talker = await open(talkerBrowser, 'mert');
const listener = await open(listenerBrowser, 'demo');

// --- joins -------------------------------------------------------------------------------------------
await join_(talker.page);
await until('the talker is in', () => inRoom(talker.page));
const connectTimes: number[] = [];
const heardTimes: number[] = [];
for (let round = 0; round < 7; round++) {
  const times = await listener.page.evaluate(
    async ([channelId, speakerId]) => {
      const v = (window as any).__vesmaroVoice;
      const t0 = performance.now();
      const joining = v.engine.joinVoiceChannel(channelId);
      let connected = 0;
      let heard = 0;
      const samples = new Float32Array(512);
      let analyser: AnalyserNode | null = null;
      while ((!heard || !connected) && performance.now() - t0 < 10_000) {
        const state = v.store();
        // Connected: the room is up (the user is listed by the room itself), before the microphone steps end.
        if (
          !connected &&
          v.room()?.localParticipant?.identity &&
          state.participants.some((p: any) => p.userId === v.room().localParticipant.identity)
        )
          connected = performance.now() - t0;
        const track = v
          .room()
          ?.remoteParticipants.find((p: any) => p.identity === speakerId)
          ?.getTrackPublication('microphone')?.track?.mediaStreamTrack;
        if (track && !analyser) {
          const context = new AudioContext();
          analyser = context.createAnalyser();
          context.createMediaStreamSource(new MediaStream([track])).connect(analyser);
        }
        if (analyser && !heard) {
          analyser.getFloatTimeDomainData(samples);
          let sum = 0;
          for (const s of samples) sum += s * s;
          // Any decoded sound: the burst, or the comfort noise between bursts.
          if (Math.sqrt(sum / samples.length) > 1e-4) heard = performance.now() - t0;
        }
        await new Promise((r) => setTimeout(r, 2));
      }
      await joining;
      void (analyser?.context as AudioContext | undefined)?.close();
      return { connected, heard };
    },
    [lounge, userIds.mert] as const,
  );
  if (round > 0) {
    // The first round warms the page up (code, audio worklet); it is not counted.
    connectTimes.push(times.connected);
    heardTimes.push(times.heard);
  }
  await leave(listener.page);
  await sleep(300);
}
report(['join click → connected (median of 6)', ms(median(connectTimes)), '<= 700 ms', connectTimes.map((t) => t.toFixed(0)).join(' ')]);
report([
  'join click → first remote audio (median of 6)',
  ms(median(heardTimes)),
  '<= 700 ms',
  heardTimes.map((t) => t.toFixed(0)).join(' '),
]);

// --- mouth to ear and the speaking flag ------------------------------------------------------------------
await leave(talker.page);
await join_(speaker.page);
await until('the speaker is in', () => inRoom(speaker.page));
await join_(listener.page);
await until('the listener is in', () => inRoom(listener.page));
await sleep(1500);
await watchOnsets(speaker.page, 'local', 0.02);
await watchOnsets(listener.page, userIds.ayla, 0.02);
await watchSpeaking(listener.page, userIds.ayla);
await sleep(21_000);
const spoken = await onsets(speaker.page, 'local');
const arrived = await onsets(listener.page, userIds.ayla);
const rings: number[] = await listener.page.evaluate(() => (window as any).__speaking);
await Promise.all([stopOnsets(speaker.page, 'local'), stopOnsets(listener.page, userIds.ayla)]);
await listener.page.evaluate(() => clearTimeout((window as any).__speakingTimer));
const after = (times: number[], t: number, within: number) => times.find((x) => x >= t && x - t < within);
const mouthToEar = spoken.map((t) => (after(arrived, t, 1000) ?? Number.NaN) - t).filter(Number.isFinite);
const ringDelays = spoken.map((t) => (after(rings, t - 50, 1500) ?? Number.NaN) - t).filter(Number.isFinite);
report([
  'mouth-to-ear (median)',
  ms(median(mouthToEar)),
  '<= 150 ms',
  `${mouthToEar.length}/${spoken.length} bursts: ${mouthToEar.map((t) => t.toFixed(0)).join(' ')}`,
]);
report([
  'speaking flag on after the burst begins (median)',
  ms(median(ringDelays)),
  '<= 250 ms',
  `${ringDelays.length}/${spoken.length}: ${ringDelays.map((t) => t.toFixed(0)).join(' ')}`,
]);

// --- CPU in a 5-person room ----------------------------------------------------------------------------
const others = [];
await join_(talker.page);
others.push(talker);
for (const name of ['selin', 'kerem']) {
  const person = await open(speakerBrowser, name);
  await join_(person.page);
  others.push(person);
}
for (const person of others) await until(`${person.username} is in`, () => inRoom(person.page));
await until('the listener is with 4 others in the media room', async () =>
  listener.page.evaluate(() => (window as any).__vesmaroVoice.room()?.remoteParticipants.length === 4),
);
const ns = await listener.page.evaluate(
  () => JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{}')?.state?.noiseSuppressionEnabled ?? true,
);
await sleep(3000);
const cdp = await listenerBrowser.newBrowserCDPSession();
const cpu = async () => {
  const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as { processInfo: { type: string; cpuTime: number }[] };
  return {
    renderer: processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0),
    all: processInfo.reduce((sum, p) => sum + p.cpuTime, 0),
  };
};
const measureCpu = async (label: string, goal: string) => {
  const c0 = await cpu();
  const w0 = performance.now();
  await sleep(15_000);
  const c1 = await cpu();
  const wall = (performance.now() - w0) / 1000;
  const share = (a: number, b: number) => `${(((b - a) / wall) * 100).toFixed(1)} %`;
  report([label, share(c0.renderer, c1.renderer), goal, `whole browser (GPU, audio and network processes too): ${share(c0.all, c1.all)}`]);
};
await measureCpu(`CPU of one page, 5 people, noise suppression ${ns ? 'on' : 'off'} (renderer)`, '<= 15 % of a core');
if (process.argv.includes('--variants')) {
  await listener.page.evaluate(() => (window as any).__vesmaroVoice.setNoiseSuppression(false));
  await sleep(2000);
  await measureCpu('  the same, noise suppression off', '');
  await listener.page.evaluate(() => (window as any).__vesmaroVoice.stopSpeakingMonitor());
  await measureCpu('  the same, no local speaking monitor either', '');
  await listener.page.evaluate(() => (window as any).__vesmaroVoice.setNoiseSuppression(true));
}
for (const person of others) await leave(person.page);
await leave(listener.page);

// --- 20 join/leave cycles ------------------------------------------------------------------------------
const pageCdp = await listener.context.newCDPSession(listener.page);
const heap = async () => {
  await pageCdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = (await pageCdp.send('Runtime.getHeapUsage')) as { usedSize: number };
  return usedSize / 1024 / 1024;
};
const snapshot = async () => ({
  ...(await mediaCounts(listener.page)),
  handlers: await listener.page.evaluate(() => (window as any).__vesmaroVoice.roomHandlers() as number),
  heap: await heap(),
});
const cycle = async () => {
  await join_(listener.page);
  await until('joined', () => inRoom(listener.page));
  await leave(listener.page);
};
await cycle();
const start = await snapshot();
for (let i = 0; i < 20; i++) await cycle();
await sleep(500);
const end = await snapshot();
const counts = (s: typeof start) =>
  `${s.playingElements} elements, ${s.audioContexts} contexts, ${s.liveTracks} tracks, ${s.handlers} handlers`;
const grew =
  end.playingElements > start.playingElements ||
  end.audioContexts > start.audioContexts ||
  end.liveTracks > start.liveTracks ||
  end.handlers > start.handlers;
report(['20 join/leave cycles: media held after vs before', grew ? 'grew' : 'no growth', 'no growth', `${counts(start)} → ${counts(end)}`]);
report([
  '20 join/leave cycles: JS heap',
  `${(end.heap - start.heap >= 0 ? '+' : '') + (end.heap - start.heap).toFixed(2)} MB`,
  'within 5 MB',
  `${start.heap.toFixed(1)} → ${end.heap.toFixed(1)} MB`,
]);

await Promise.all([speakerBrowser.close(), listenerBrowser.close(), talkerBrowser.close()]);
await Promise.all([site.close(), service.close()]);

printFigures(rows);
