// A screen share from the desktop app's room engine (ximagesrc -> vp8enc -> webrtcbin under Xvfb), watched by a
// Chromium person (livekit-client) in Deep Circuit's Lounge through the local service's media stand-in. The
// shared window is a solid-colour GStreamer test window the test opens on the app's display; the system sound
// is a tone another program plays on the app's private PulseAudio.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { logOnFailure, type VoiceService } from '../support/voice';
import { poll } from '../scenarios/driver';
import { launchChromium, voicePersonSwitches } from '../support/chromium';
import type { StaticSite } from '../support/staticServer';
import type { InboundReading as Inbound, RemoteReading as Remote } from '../browser/voice/roomPage';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { launchDesktopDriver, type DesktopAppDriver } from './appDriver';
import { appEnvironment, type DesktopApp, launchDesktopApp, stopDisplay } from './launch';
import type { PulseAudio } from './pulseAudio';
import { personInLounge, recordVoiceEvents, speechWav, startLoungeRig, type Lounge } from './hostVoiceRig';

interface VoiceEvent {
  type: string;
  [key: string]: unknown;
}
interface Source {
  id: string;
  kind: string;
  label: string;
  width: number;
  height: number;
}
interface Colour {
  r: number;
  g: number;
  b: number;
  width: number;
  height: number;
}

let service: VoiceService;
let site: StaticSite;
let browser: Browser;
let pulse: PulseAudio;
let app: DesktopApp;
let driver: DesktopAppDriver | undefined;
let person: Page;
let room: Lounge;
const mediaLog: string[] = [];
const windows: ChildProcess[] = [];

const remote = () => person.evaluate(() => (window as any).voiceTest.remote()) as Promise<Record<string, Remote>>;
const inbound = (identity: string) => person.evaluate((id) => (window as any).voiceTest.inbound(id), identity) as Promise<Inbound[]>;
const colour = (identity: string) =>
  person.evaluate((id) => (window as any).voiceTest.screenShareColour(id), identity) as Promise<Colour | null>;
const tracksOf = async (source: string) => ((await remote())[room.ids.demo]?.tracks ?? []).filter((t) => t.source === source);
/** The app process of the current describe: driven by the bridge first, then through its page. */
const host = () => driver?.app ?? app;
const voiceEvents = () => host().execute<VoiceEvent[]>('return window.__voiceEvents || []');
const pactl = (...args: string[]) =>
  execFileSync('pactl', args, { env: { ...process.env, PULSE_SERVER: pulse.server }, encoding: 'utf8' }).trim();

async function invokeVoice(op: string, args: Record<string, unknown> = {}): Promise<any> {
  const result = await host().invoke(`plugin:voice|${op}`, args);
  if (!result.ok) throw new Error(`voice ${op} failed: ${JSON.stringify(result.error)}`);
  return result.value;
}

/** A 640x360 window of one colour on the app's display, as GStreamer's test sink draws it. */
async function colourWindow(rgb: number): Promise<{ process: ChildProcess; source: Source }> {
  const env = { ...process.env, DISPLAY: appEnvironment(host()).DISPLAY };
  const before = (await invokeVoice('screen_sources')) as { sources: Source[] };
  const known = new Set(before.sources.map((s) => s.id));
  const child = spawn(
    'gst-launch-1.0',
    [
      '-q',
      'videotestsrc',
      'pattern=solid-color',
      `foreground-color=${0xff000000 + rgb}`,
      '!',
      'video/x-raw,width=640,height=360,framerate=10/1',
      '!',
      'ximagesink',
    ],
    { env, stdio: 'ignore' },
  );
  windows.push(child);
  const source = await poll(
    'the colour window is listed',
    async () => {
      const { sources } = (await invokeVoice('screen_sources')) as { sources: Source[] };
      const fresh = sources.filter((s) => s.kind === 'window' && s.label === 'gst-launch-1.0' && !known.has(s.id));
      return fresh.at(-1);
    },
    15_000,
  );
  return { process: child, source };
}

/**
 * Decoded frames of demo's screen share on mert's side, once it plays at `width`; with `frameRate`, also
 * that a second of it holds no more frames than the preset's rate (a capture added to a pipeline that has
 * run for a while must not first make up for the time before it).
 */
async function watched(width: number, frameRate?: number) {
  const reading = await poll(
    `mert decodes demo's share at ${width} px`,
    async () => {
      const video = (await inbound(room.ids.demo)).find((r) => r.source === 'screen_share');
      return video && video.framesDecoded > 10 && video.frameWidth === width ? video : undefined;
    },
    30_000,
  );
  if (frameRate) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const later = (await inbound(room.ids.demo)).find((r) => r.source === 'screen_share')!;
    expect(later.framesDecoded - reading.framesDecoded).toBeLessThanOrEqual(frameRate * 1.5);
  }
  return reading;
}

beforeAll(async () => {
  const speech = speechWav('host-screen-share', 'The screen share room.', 2);
  ({ service, pulse, site, room } = await startLoungeRig(mediaLog));
  browser = await launchChromium(voicePersonSwitches(speech));
  person = await personInLounge(browser, site, room, 'mert', mediaLog);
  await person.evaluate(() => (window as any).voiceTest.publishMicrophone());
  app = await launchDesktopApp({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
  await app.session.setScriptTimeout(30_000);
  await recordVoiceEvents(app);
  const demo = await room.grant('demo');
  await invokeVoice('connect', { url: demo.url, token: demo.token });
  await invokeVoice('publish_microphone', { deviceId: null });
  await poll('mert sees demo', async () => ((await tracksOf('microphone')).length ? true : undefined), 20_000);
});

afterEach(
  logOnFailure(
    () => mediaLog,
    () => host()?.driverLog(),
  ),
);

afterAll(async () => {
  for (const child of windows) child.kill('SIGKILL');
  await driver?.close();
  await app?.close();
  await browser?.close();
  await Promise.all([site?.close(), service?.close(), pulse?.close()]);
  stopDisplay();
});

describe('a screen share from the host room engine', () => {
  it('lists the screen and the windows of the display, and refuses what is not a source', async () => {
    await colourWindow(0x00c000);
    const { system, sources } = (await invokeVoice('screen_sources')) as { system: boolean; sources: Source[] };
    expect(system).toBe(false);
    expect(sources[0]).toMatchObject({ id: 'monitor:0', kind: 'monitor', width: 1920, height: 1080 });
    expect(sources.some((s) => s.kind === 'window' && s.label === 'gst-launch-1.0' && s.width === 640 && s.height === 360)).toBe(true);
    const bad = await app.invoke('plugin:voice|start_screen_share', { sourceId: 'window:abc' });
    expect(bad.ok).toBe(false);
    const gone = await app.invoke('plugin:voice|start_screen_share', { sourceId: 'window:4294967' });
    expect(gone).toEqual({ ok: false, error: 'Paylaşılacak ekran ya da pencere bulunamadı.' });
  });

  it('shares a window: mert decodes its colour at its own size, and sees the share end when it is stopped', async () => {
    const { source } = await colourWindow(0xd02020);
    const started = await invokeVoice('start_screen_share', {
      sourceId: source.id,
      width: 1920,
      height: 1080,
      frameRate: 30,
      maxBitrate: 5_000_000,
    });
    expect(started).toMatchObject({ displaySurface: 'window', width: 640, height: 360, audioTrackSid: null });
    expect(started.videoTrackSid).toMatch(/^TR_/);
    await watched(640);
    const seen = await poll(
      'mert sees the red window',
      async () => {
        const c = await colour(room.ids.demo);
        return c && c.r > 150 && c.g < 80 && c.b < 80 ? c : undefined;
      },
      20_000,
    );
    expect(seen).toMatchObject({ width: 640, height: 360 });
    await invokeVoice('stop_screen_share');
    await poll('mert sees the share end', async () => ((await tracksOf('screen_share')).length === 0 ? true : undefined), 15_000);
    expect((await voiceEvents()).filter((e) => e.type === 'screenShareEnded')).toEqual([]);
  });

  it("shares the screen with the system sound, without the app's own playback", async () => {
    // What a share of a crashed app left behind: its sink as the default output, its loopback to the speakers.
    pactl('load-module', 'module-null-sink', 'sink_name=vesmaro_share_999999');
    pactl('load-module', 'module-loopback', 'source=vesmaro_share_999999.monitor', 'sink=speakers');
    pactl('set-default-sink', 'vesmaro_share_999999');
    const started = await invokeVoice('start_screen_share', {
      sourceId: 'monitor:0',
      width: 1280,
      height: 720,
      frameRate: 30,
      maxBitrate: 2_500_000,
      audio: true,
    });
    expect(started).toMatchObject({ displaySurface: 'monitor', width: 1280, height: 720 });
    expect(started.audioTrackSid).toMatch(/^TR_/);
    expect(pactl('list', 'short', 'modules')).not.toContain('vesmaro_share_999999');
    expect(pactl('get-default-sink')).toBe(`vesmaro_share_${host().appPid()}`);
    // The share's sink is no output to choose for the app's own playback.
    const { outputs } = (await invokeVoice('devices')) as { outputs: { deviceId: string }[] };
    expect(outputs.map((d) => d.deviceId).sort()).toEqual(['feed', 'speakers']);
    await watched(1280);
    // Another program's sound on the default output, started during the share, reaches mert through it.
    const tone = spawn('sh', ['-c', 'sox -n -r 48000 -c 2 -b 16 -t wav - synth 30 sine 440 | paplay --client-name=tone'], {
      env: { ...process.env, PULSE_SERVER: pulse.server },
      stdio: 'ignore',
    });
    try {
      await poll(
        'mert hears the shared sound',
        async () => {
          const sound = (await inbound(room.ids.demo)).find((r) => r.source === 'screen_share_audio');
          return sound && sound.totalAudioEnergy > 0.01 ? sound : undefined;
        },
        20_000,
      );
      // The tone was moved into the share's sink (and plays on from there); the app's voice playback stays
      // on the speakers, outside what is shared.
      const inputs = JSON.parse(pactl('--format=json', 'list', 'sink-inputs')) as { sink: number; properties: Record<string, string> }[];
      const sinks = JSON.parse(pactl('--format=json', 'list', 'short', 'sinks')) as { index: number; name: string }[];
      const sinkOf = (name: string) =>
        sinks.find((s) => s.index === inputs.find((i) => i.properties['application.name'] === name)?.sink)?.name;
      expect(sinkOf('tone')).toMatch(/^vesmaro_share_/);
      const own = inputs.filter((i) => i.properties['application.name'] === 'Vesmaro');
      expect(own.length).toBeGreaterThan(0);
      for (const input of own) expect(sinks.find((s) => s.index === input.sink)?.name).toBe('speakers');
    } finally {
      tone.kill('SIGKILL');
    }
    await invokeVoice('stop_screen_share');
    await poll(
      'mert sees the share and its sound end',
      async () => ((await tracksOf('screen_share')).length + (await tracksOf('screen_share_audio')).length === 0 ? true : undefined),
      15_000,
    );
    expect(pactl('list', 'short', 'sinks')).not.toContain('vesmaro_share_');
    expect(pactl('get-default-sink')).toBe('speakers');
  });

  it('a shared window hidden for a while keeps the share; shown again, its pictures come again', async () => {
    const { source } = await colourWindow(0x8020a0);
    await invokeVoice('start_screen_share', { sourceId: source.id, width: 1280, height: 720, frameRate: 30, maxBitrate: 2_500_000 });
    await watched(640);
    const env = { ...process.env, DISPLAY: appEnvironment(host()).DISPLAY };
    const xid = source.id.slice('window:'.length);
    execFileSync('xdotool', ['windowunmap', xid], { env });
    await new Promise((r) => setTimeout(r, 1500));
    execFileSync('xdotool', ['windowmap', xid], { env });
    const before = (await inbound(room.ids.demo)).find((r) => r.source === 'screen_share')?.framesDecoded ?? 0;
    await poll(
      'frames again',
      async () => {
        const now = (await inbound(room.ids.demo)).find((r) => r.source === 'screen_share')?.framesDecoded ?? 0;
        return now > before + 15 ? true : undefined;
      },
      10_000,
    );
    expect((await voiceEvents()).filter((e) => e.type === 'screenShareEnded')).toEqual([]);
    expect(await tracksOf('screen_share')).toHaveLength(1);
    await invokeVoice('stop_screen_share');
    await poll('mert sees the share end', async () => ((await tracksOf('screen_share')).length === 0 ? true : undefined), 15_000);
  });

  it('closing the shared window ends the share on both sides', async () => {
    const { process: window, source } = await colourWindow(0x2040e0);
    await invokeVoice('start_screen_share', { sourceId: source.id, width: 1280, height: 720, frameRate: 30, maxBitrate: 2_500_000 });
    await watched(640);
    window.kill('SIGKILL');
    await poll('the app is told', async () => (await voiceEvents()).find((e) => e.type === 'screenShareEnded'));
    expect((await voiceEvents()).filter((e) => e.type === 'screenShareEnded')).toEqual([
      { type: 'screenShareEnded', reason: 'source_gone' },
    ]);
    await poll('mert sees the share end', async () => ((await tracksOf('screen_share')).length === 0 ? true : undefined), 15_000);
    // The room goes on: the microphone is still there, and another share starts.
    expect(await tracksOf('microphone')).toHaveLength(1);
    await invokeVoice('start_screen_share', { sourceId: 'monitor:0', width: 1280, height: 720, frameRate: 30, maxBitrate: 2_500_000 });
    await watched(1280, 30);
    await invokeVoice('disconnect');
    await poll('mert sees demo leave', async () => ((await remote())[room.ids.demo] ? undefined : true), 15_000);
  });
});

// The same share through the app itself: the page's voice engine starts and stops it on the host's room
// engine, its picker offers the host's sources, and the page follows the share ending on the host's side.
describe("the desktop app shares from Deep Circuit's Lounge", () => {
  const share = '.profile-share-button';
  beforeAll(async () => {
    await room.login('demo');
    await app.close();
    driver = await launchDesktopDriver({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
    await driver.app.session.setScriptTimeout(30_000);
    await signIn(driver);
    await driver.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
    await driver.click(`.dock-server[aria-label="Deep Circuit"]`);
    await driver.waitFor('.channel-row.is-voice .channel-name', { text: 'Lounge' });
    await driver.click('.channel-row.is-voice');
    await driver.waitFor(share, { timeoutMs: 20_000 });
    await poll('mert sees demo join', async () => ((await tracksOf('microphone')).length ? true : undefined), 20_000);
  });

  it('starts from the dialog with a window the picker offers, and ends it from the dialog', async () => {
    const { source } = await colourWindow(0x20c040);
    await driver!.click(share);
    await driver!.click('.screen-share-modal .dialog-foot .btn-primary');
    await driver!.click(`.screen-source-choice[data-source-id="${source.id}"]`);
    await watched(640);
    await poll(
      'mert sees the green window',
      async () => {
        const c = await colour(room.ids.demo);
        return c && c.g > 150 && c.r < 80 && c.b < 100 ? c : undefined;
      },
      20_000,
    );
    // Live: the dialog closed by itself and the panel's button says so.
    await driver!.waitFor('.screen-share-modal', { gone: true });
    await driver!.waitFor(`${share}.is-live`);
    await driver!.click(share);
    await driver!.click('.screen-share-modal .dialog-foot .btn-danger');
    await poll('mert sees the share end', async () => ((await tracksOf('screen_share')).length === 0 ? true : undefined), 15_000);
    await driver!.waitFor(`${share}.is-live`, { gone: true });
  });

  it('cancelling the picker starts nothing; the shared window closing ends the share in the page too', async () => {
    const { process: window, source } = await colourWindow(0xe0e020);
    await driver!.click('.screen-share-modal .dialog-foot .btn-primary');
    await driver!.click('.screen-source-picker .btn-secondary');
    await driver!.waitFor('.screen-source-picker', { gone: true });
    expect(await tracksOf('screen_share')).toEqual([]);
    await driver!.click('.screen-share-modal .dialog-foot .btn-primary');
    await driver!.click(`.screen-source-choice[data-source-id="${source.id}"]`);
    await watched(640);
    await driver!.waitFor(`${share}.is-live`);
    window.kill('SIGKILL');
    await poll('mert sees the share end', async () => ((await tracksOf('screen_share')).length === 0 ? true : undefined), 15_000);
    await driver!.waitFor(`${share}.is-live`, { gone: true });
    // The toasts sit over the user panel until they go.
    await driver!.waitFor('.toast', { gone: true, timeoutMs: 10_000 });
    await driver!.click('.profile-voice-leave-button');
    await poll('mert sees demo leave', async () => ((await remote())[room.ids.demo] ? undefined : true), 15_000);
  });
});
