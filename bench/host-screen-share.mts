// A screen share from the host's room engine (the desktop app: ximagesrc -> vp8enc -> webrtcbin) watched by a
// Chromium person in Deep Circuit's Lounge, over the local service's media stand-in. Sender side: the CPU of the
// app's host process and the frame rate that arrives, for each preset, on a still screen and on a screen full
// of motion (GStreamer's moving test pattern in a window covering the whole 1920x1080 Xvfb screen).
//
// Run: node_modules/.bin/tsx bench/host-screen-share.mts [--seconds 10]    (needs build/vesmaro: scripts/build.sh)
import { spawn } from 'node:child_process';
import { cpuTicks } from './processes.mts';
import { poll as until } from '../tests/e2e/scenarios/driver.ts';
import { arg, benchDisplay, servicePort, sitePort } from './launch.mts';
import { launchChromium, voicePersonSwitches } from '../tests/e2e/support/chromium.ts';
import { appEnvironment, launchDesktopApp, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import { personInLounge, speechWav, startLoungeRig } from '../tests/e2e/desktop/hostVoiceRig.ts';

const seconds = Number(arg('seconds', '10'));
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const PRESETS = [
  { name: '1080p30', width: 1920, height: 1080, frameRate: 30, maxBitrate: 5_000_000 },
  { name: '1080p60', width: 1920, height: 1080, frameRate: 60, maxBitrate: 8_000_000 },
  { name: '720p30', width: 1280, height: 720, frameRate: 30, maxBitrate: 2_500_000 },
];

const speech = speechWav('bench-host-screen-share', 'The screen share benchmark.', 2);
const mediaLog: string[] = [];
const { service, pulse, site, room } = await startLoungeRig(mediaLog, { service: servicePort(), site: sitePort() });
const browser = await launchChromium(voicePersonSwitches(speech));
await benchDisplay();
const app = await launchDesktopApp({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
let motion: ReturnType<typeof spawn> | undefined;
try {
  await app.session.setScriptTimeout(30_000);
  const person = await personInLounge(browser, site, room, 'mert', mediaLog);
  const demo = await room.grant('demo');
  const joined = await app.invoke('plugin:voice|connect', { url: demo.url, token: demo.token });
  if (!joined.ok) throw new Error(`join failed: ${JSON.stringify(joined.error)}`);
  const pid = app.appPid()!;
  const frames = async () =>
    (
      (await person.evaluate((id: string) => (window as any).voiceTest.inbound(id), room.ids.demo)) as {
        source: string;
        framesDecoded: number;
        frameWidth: number;
      }[]
    ).find((r) => r.source === 'screen_share');

  const measure = async (preset: (typeof PRESETS)[number]) => {
    const started = await app.invoke('plugin:voice|start_screen_share', { sourceId: 'monitor:0', ...preset });
    if (!started.ok) throw new Error(`share failed: ${JSON.stringify(started.error)}`);
    await until('mert decoding the share', async () => {
      const reading = await frames();
      return reading && reading.framesDecoded > 30 ? reading : undefined;
    });
    await sleep(2000);
    const [ticks, decoded, at] = [cpuTicks(pid), (await frames())!.framesDecoded, Date.now()];
    await sleep(seconds * 1000);
    const elapsed = (Date.now() - at) / 1000;
    const cpu = ((cpuTicks(pid) - ticks) / 100 / elapsed) * 100;
    const fps = ((await frames())!.framesDecoded - decoded) / elapsed;
    await app.invoke('plugin:voice|stop_screen_share');
    await until('the share gone', async () => ((await frames()) ? undefined : true));
    return { cpu, fps };
  };

  const rows: string[] = [];
  for (const scene of ['still', 'motion'] as const) {
    if (scene === 'motion') {
      motion = spawn(
        'gst-launch-1.0',
        ['-q', 'videotestsrc', 'pattern=ball', 'motion=sweep', '!', 'video/x-raw,width=1920,height=1080,framerate=30/1', '!', 'ximagesink'],
        { env: { ...process.env, DISPLAY: appEnvironment(app).DISPLAY }, stdio: 'ignore' },
      );
      await sleep(2000);
    }
    for (const preset of PRESETS) {
      const { cpu, fps } = await measure(preset);
      rows.push(`| ${preset.name}, ${scene} screen | ${cpu.toFixed(0)} % of one core | ${fps.toFixed(1)} fps (of ${preset.frameRate}) |`);
    }
  }
  console.log(`\nHost screen share, sender side, ${seconds} s per row (Xvfb 1920x1080, VP8 realtime, loopback media stand-in)\n`);
  console.log('| preset and content | host process CPU | frames decoded by the watcher |\n|---|---|---|');
  for (const row of rows) console.log(row);
} catch (error) {
  console.log(mediaLog.join('\n'));
  console.log(app.driverLog());
  throw error;
} finally {
  motion?.kill('SIGKILL');
  await app.close();
  await browser.close();
  await Promise.all([site.close(), service.close(), pulse.close()]);
  stopDisplay();
}
