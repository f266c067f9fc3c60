// Screen sharing in the app, in Chromium over loopback, against its goals:
//   - "Go live" (the publisher's start) → the viewer's first decoded frame of the stream: median <= 1.5 s;
//   - the publisher's CPU while sharing at 1080p30 and at 720p30 (and 1080p60), beside the same page in the
//     room without a share;
//   - the sent video bitrate against the preset's maximum.
// Publisher and viewer are Chromium processes of their own, so each one's CPU is its own. The screen is
// Chromium's fake capture (`--use-fake-device-for-media-stream`): a moving test pattern at the requested size
// and rate. Both clocks are the machine's wall clock: the viewer stamps its first frame with `Date.now()`.
//
// Run: node_modules/.bin/tsx bench/screenshare.mts     (Debian's chromium and sox; builds web/dist if needed)
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { startService } from '../devservice/src/index.ts';
import { openVoicePerson, serveFrontEnd, servicePort } from './launch.mts';
import { readWorld } from '../tests/e2e/support/voice.ts';
import { median, printFigures } from './stats.mts';
import { launchChromium, voicePersonSwitches } from '../tests/e2e/support/chromium.ts';
import type { Person } from '../tests/e2e/browser/people.ts';
import { keepPeerConnections, videoFigures } from '../tests/e2e/browser/voice/appVoice.ts';
import { testOutput } from '../tests/e2e/support/paths.ts';

const RUNS = 7;
const dir = join(testOutput, 'bench-screenshare');
mkdirSync(dir, { recursive: true });
const silence = join(dir, 'silence.wav');
execFileSync('sox', ['-V1', '-n', '-r', '48000', '-c', '1', '-b', '16', silence, 'trim', '0', '2']);

// The service with its media stand-in (its log left aside), the front end, and the demo world's Lounge.
const service = await startService({ port: servicePort(), scenario: 'demo', control: true, mediaLog: () => {} });
const site = await serveFrontEnd();
const world = await readWorld(service.origin);
const lounge = world.server('Deep Circuit').channel('Lounge');
const userIds = world.ids;

const launch = () => launchChromium(voicePersonSwitches(silence));
const publisherBrowser = await launch();
const viewerBrowser = await launch();

const open = (browser: Browser, username: string): Promise<Person> =>
  openVoicePerson(browser, site, service, username, [keepPeerConnections], false);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
async function until<T>(what: string, check: () => Promise<T | undefined | false>, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
const rows: string[][] = [];
const report = (row: string[]) => {
  rows.push(row);
  console.log(row.join('  '));
};

const publisher = await open(publisherBrowser, 'ayla');
const viewer = await open(viewerBrowser, 'demo');
for (const person of [publisher, viewer])
  await person.page.evaluate((id) => (window as any).__vesmaroVoice.engine.joinVoiceChannel(id), lounge);
await until('both in the media room', async () =>
  viewer.page.evaluate(
    (id) => !!(window as any).__vesmaroVoice.room()?.remoteParticipants.some((p: any) => p.identity === id),
    userIds.ayla,
  ),
);

const setPreset = (page: Page, resolution: string, frameRate: number) =>
  page.evaluate(
    ([resolution, frameRate]) => {
      const store = (window as any).__vesmaroVoice.store();
      const contentHint = frameRate >= 60 ? 'motion' : resolution === '1080p' ? 'detail' : 'text';
      store.setScreenSharePreferences({ resolution, frameRate, includeAudio: false, contentHint });
    },
    [resolution, frameRate] as const,
  );
const goLive = (page: Page) => page.evaluate(() => (window as any).__vesmaroVoice.engine.startScreenShare(true));
const stop = (page: Page) => page.evaluate(() => (window as any).__vesmaroVoice.engine.stopScreenShare(undefined, true));

/** In the viewer's page: the wall-clock time of the first frame of `identity`'s stream, once it shows. */
const firstFrameAt = (page: Page, identity: string) =>
  page.evaluate(
    (id) =>
      new Promise<number>((resolve, reject) => {
        const deadline = Date.now() + 20_000;
        const look = () => {
          const room = (window as any).__vesmaroVoice.room();
          const track = room?.remoteParticipants.find((p: any) => p.identity === id)?.getTrackPublication('screen_share')
            ?.track?.mediaStreamTrack;
          if (track) {
            const video = document.createElement('video');
            video.muted = true;
            video.srcObject = new MediaStream([track]);
            video.requestVideoFrameCallback(() => {
              resolve(Date.now());
              video.srcObject = null;
            });
            void video.play();
            return;
          }
          if (Date.now() > deadline) reject(new Error('no stream'));
          else setTimeout(look, 5);
        };
        look();
      }),
    identity,
  );

// --- "Go live" → first decoded frame ---------------------------------------------------------------------
await setPreset(publisher.page, '1080p', 30);
const delays: number[] = [];
for (let i = 0; i < RUNS; i++) {
  const frame = firstFrameAt(viewer.page, userIds.ayla);
  const started = Date.now();
  await goLive(publisher.page);
  delays.push((await frame) - started);
  await stop(publisher.page);
  await until('the stream is gone on the viewer', async () =>
    viewer.page.evaluate((id) => !(window as any).__vesmaroVoice.store().screenShares.some((s: any) => s.userId === id), userIds.ayla),
  );
  await sleep(500);
}
report([
  '"Go live" → viewer\'s first decoded frame, 1080p30 (median)',
  `${median(delays)} ms`,
  '<= 1500 ms',
  `${RUNS} runs: ${delays.join(', ')} ms`,
]);

// --- publisher CPU and sent bitrate ----------------------------------------------------------------------
const cdp = await publisherBrowser.newBrowserCDPSession();
const cpu = async () => {
  const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as { processInfo: { type: string; cpuTime: number }[] };
  return {
    renderer: processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0),
    all: processInfo.reduce((sum, p) => sum + p.cpuTime, 0),
  };
};
const WINDOW_MS = 10_000;
async function measure(label: string, maxBitrate: number | null): Promise<void> {
  const c0 = await cpu();
  const s0 = await videoFigures(publisher.page, 'outbound-rtp');
  const r0 = await videoFigures(viewer.page, 'inbound-rtp', userIds.ayla);
  const w0 = performance.now();
  await sleep(WINDOW_MS);
  const c1 = await cpu();
  const s1 = await videoFigures(publisher.page, 'outbound-rtp');
  const r1 = await videoFigures(viewer.page, 'inbound-rtp', userIds.ayla);
  const wall = (performance.now() - w0) / 1000;
  const share = (a: number, b: number) => `${(((b - a) / wall) * 100).toFixed(1)} %`;
  report([`publisher CPU, ${label} (renderer)`, share(c0.renderer, c1.renderer), 'figure', `whole browser: ${share(c0.all, c1.all)}`]);
  if (maxBitrate === null) return;
  const bitrate = ((s1.bytes - s0.bytes) * 8) / wall;
  const fps = (r1.frames - r0.frames) / wall;
  report([
    `sent video bitrate, ${label}`,
    `${(bitrate / 1e6).toFixed(2)} Mbit/s`,
    `<= ${(maxBitrate / 1e6).toFixed(1)} Mbit/s`,
    `${((bitrate / maxBitrate) * 100).toFixed(0)} % of the maximum; sent ${s1.width}x${s1.height}, at ${s1.framesPerSecond} frames/s (encoder held back by: ${s1.limitation || 'n/a'}), viewer decodes ${r1.width}x${r1.height} at ${fps.toFixed(1)} frames/s`,
  ]);
}
await sleep(2000);
await measure('in the room without a share', null);
for (const [resolution, frameRate, maxBitrate] of [
  ['1080p', 30, 5_000_000],
  ['720p', 30, 2_500_000],
  ['1080p', 60, 8_000_000],
] as const) {
  await setPreset(publisher.page, resolution, frameRate);
  await goLive(publisher.page);
  await until('frames reach the viewer', async () => (await videoFigures(viewer.page, 'inbound-rtp', userIds.ayla)).frames > 30);
  await sleep(3000);
  await measure(`${resolution}${frameRate}`, maxBitrate);
  await stop(publisher.page);
  await sleep(1000);
}

await Promise.all([publisherBrowser.close(), viewerBrowser.close()]);
await Promise.all([site.close(), service.close()]);

printFigures(rows);
