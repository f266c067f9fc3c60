// The host's room engine (GStreamer webrtcbin in the desktop app) in Deep Circuit's Lounge with a Chromium person
// (livekit-client) on the other side, through the local service's media stand-in. The desktop app has a private
// PulseAudio: its microphone plays espeak-ng speech, and what it plays out is recorded from the speakers' monitor.
// The page drives the engine through the bridge's voice facility, as the page's room adapter does.
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { launchChromium, voicePersonSwitches } from '../support/chromium';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { buildVoiceRoomPage } from '../support/voiceRoomPage';
import { logOnFailure, lounge, speechWav, startVoiceService, type Lounge, type VoiceService } from '../support/voice';
import type { InboundReading as Inbound, RemoteReading as Remote } from '../browser/voice/roomPage';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { launchDesktopDriver, type DesktopAppDriver } from './appDriver';
import { appEnvironment, type DesktopApp, launchDesktopApp, stopDisplay } from './launch';
import { startPulseAudio, type PulseAudio } from './pulseAudio';
import { withoutSecrets } from '../support/secrets';

interface VoiceEvent {
  type: string;
  [key: string]: unknown;
}

let service: VoiceService;
let site: StaticSite;
let browser: Browser;
let pulse: PulseAudio;
let app: DesktopApp;
let person: Page;
let driver: DesktopAppDriver | undefined;
let room: Lounge;
let speech = '';
let ids: Record<string, string> = {};
const grantFor = (username: string) => room.grant(username);
const login = (username: string) => room.login(username);
const mediaLog: string[] = [];

const remote = () => person.evaluate(() => (window as any).voiceTest.remote()) as Promise<Record<string, Remote>>;
const inbound = (identity: string) => person.evaluate((id) => (window as any).voiceTest.inbound(id), identity) as Promise<Inbound[]>;
const demoMicrophone = async () => (await inbound(ids.demo)).find((r) => r.source === 'microphone');
/** Mert receives demo's microphone as `heard` asks. */
const mertHearsDemo = (heard: (audio: Inbound) => boolean) =>
  poll(
    'mert hears demo',
    async () => {
      const audio = await demoMicrophone();
      return audio && heard(audio) ? audio : undefined;
    },
    20_000,
  );
const micOf = async () => (await remote())[ids.demo]?.tracks.find((t) => t.source === 'microphone');
const voiceEvents = () => app.execute<VoiceEvent[]>('return window.__voiceEvents || []');

async function invokeVoice(op: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const result = await app.invoke(`plugin:voice|${op}`, args);
  if (!result.ok) throw new Error(`voice ${op} failed: ${JSON.stringify(result.error)}`);
  return result.value;
}

const threadCount = (pid: number) => readdirSync(`/proc/${pid}/task`).length;

/** PulseAudio recording streams of the app (its captures). */
function recordingStreams(): number {
  const out = execFileSync('pactl', ['list', 'source-outputs'], { env: { ...process.env, PULSE_SERVER: pulse.server }, encoding: 'utf8' });
  return out.split('Source Output #').filter((block) => block.includes('application.name = "Vesmaro"')).length;
}

/** Peak level (dBFS) of what the app plays out during `seconds`, from the speakers' monitor. */
const recordPlayback = (seconds: number) => pulse.playbackPeak(seconds);

beforeAll(async () => {
  speech = speechWav('host-voice', 'The desktop app speaks in the voice room. One, two, three, four, five, six.', 6);
  const [svc, dir, audio] = await Promise.all([startVoiceService(mediaLog), buildVoiceRoomPage(), startPulseAudio()]);
  service = svc;
  pulse = audio;
  site = await serveStatic(dir);
  room = await lounge(service.origin);
  ids = room.ids;
  browser = await launchChromium(voicePersonSwitches(speech));
  const grant = await grantFor('mert');
  person = await (await browser.newContext()).newPage();
  person.on('console', (m) => m.type() === 'error' && mediaLog.push(`[mert console] ${withoutSecrets(m.text())}`));
  await person.goto(site.origin + '/');
  await person.evaluate(([url, token]) => (window as any).voiceTest.join(url, token), [grant.url, grant.token]);
  await person.evaluate(() => (window as any).voiceTest.publishMicrophone());

  app = await launchDesktopApp({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
  await app.session.setScriptTimeout(30_000);
  await app.execute(
    `window.__voiceEvents = [];
     window.__VESMARO_BRIDGE__.listen('vesmaro://voice', (e) => window.__voiceEvents.push(e.payload));`,
  );
});

afterEach(
  logOnFailure(
    () => mediaLog,
    () => (driver?.app ?? app)?.driverLog(),
  ),
);

afterAll(async () => {
  await driver?.close();
  await app?.close();
  await browser?.close();
  await Promise.all([site?.close(), service?.close(), pulse?.close()]);
  stopDisplay();
});

describe('the host room engine with a browser person', () => {
  it("'prepare' returns at once and loads the media framework in the background; a join racing it waits for it", async () => {
    // The process's first media calls: nothing of GStreamer is loaded yet, and the join comes while it loads.
    const grant = await grantFor('demo');
    expect(await app.invoke('plugin:voice|prepare')).toEqual({ ok: true, value: null });
    expect(await app.invoke('plugin:voice|prepare')).toEqual({ ok: true, value: null });
    const refused = await app.invoke('plugin:voice|connect', { url: grant.url, token: grant.token.slice(0, -4) + 'xxxx' });
    // The join went on after the warm-up and met the media server.
    expect(refused).toEqual({ ok: false, error: 'Ses sunucusu erişim anahtarını reddetti.' });
  });

  it('refuses a token the media server does not accept, and an unreachable server, each with its text', async () => {
    const grant = await grantFor('demo');
    const refused = await app.invoke('plugin:voice|connect', { url: grant.url, token: grant.token.slice(0, -4) + 'xxxx' });
    expect(refused).toEqual({ ok: false, error: 'Ses sunucusu erişim anahtarını reddetti.' });
    const unreachable = await app.invoke('plugin:voice|connect', { url: 'ws://127.0.0.1:9', token: grant.token });
    expect(unreachable).toEqual({ ok: false, error: 'Ses sunucusuna ulaşılamadı.' });
  });

  it('ICE that never connects ends the connect with its text, and the call leaves no thread behind', async () => {
    const pid = app.appPid()!;
    const before = threadCount(pid);
    service.media!.blockIce(true);
    try {
      const grant = await grantFor('demo');
      const failed = await app.invoke('plugin:voice|connect', { url: grant.url, token: grant.token });
      expect(failed).toEqual({ ok: false, error: 'Ses bağlantısı kurulamadı.' });
    } finally {
      service.media!.blockIce(false);
    }
    expect((await voiceEvents()).filter((e) => e.type === 'disconnected')).toEqual([]);
    await poll('the media threads end', async () => (threadCount(pid) <= before ? true : undefined), 10_000);
    // The engine is free for the next call.
    expect(await app.invoke('plugin:voice|publish_microphone', { deviceId: null })).toEqual({
      ok: false,
      error: 'Bir ses odasına bağlı değilsiniz.',
    });
  }, 30_000);

  it("lists the PulseAudio devices by the names the engine opens, without the sinks' monitors", async () => {
    const lists = (await invokeVoice('devices')) as { inputs: { deviceId: string }[]; outputs: { deviceId: string }[] };
    expect(lists.inputs.map((d) => d.deviceId)).toEqual(['microphone']);
    expect(lists.outputs.map((d) => d.deviceId).sort()).toEqual(['feed', 'speakers']);
  });

  it('joins, publishes the microphone and each side hears the other', async () => {
    const grant = await grantFor('demo');
    const snapshot = (await invokeVoice('connect', { url: grant.url, token: grant.token })) as {
      local: { identity: string };
      participants: { identity: string }[];
    };
    expect(snapshot.local.identity).toBe(ids.demo);
    expect(snapshot.participants.map((p) => p.identity)).toContain(ids.mert);
    const published = (await invokeVoice('publish_microphone', { deviceId: 'microphone', noiseSuppression: true })) as { trackSid: string };
    expect(published.trackSid).toMatch(/^TR_/);
    const player = pulse.play(speech);
    try {
      // Chromium receives the app's microphone with real energy.
      await mertHearsDemo((audio) => audio.packetsReceived > 20 && audio.totalAudioEnergy > 0);
      // The app's own speaking state, from its microphone level.
      await poll(
        'the app hears itself speak',
        async () => (await voiceEvents()).some((e) => e.type === 'localSpeaking' && e.speaking) || undefined,
      );
      // The packets carry the app's levels: the server makes demo an active speaker for mert.
      await poll('mert sees demo speaking', async () => ((await remote())[ids.demo]?.speaking ? true : undefined), 15_000);
    } finally {
      player.stop();
    }
    // The app plays mert once the page attaches his track, and is silent while it is detached.
    const subscribed = await poll(
      'demo subscribed to mert',
      async () => (await voiceEvents()).find((e) => e.type === 'trackSubscribed' && e.identity === ids.mert),
      20_000,
    );
    await invokeVoice('attach', { trackSid: subscribed.trackSid });
    await poll('demo plays mert', async () => ((await recordPlayback(1.5)) > -40 ? true : undefined), 20_000);
    await invokeVoice('detach', { trackSid: subscribed.trackSid });
    await poll('demo stops playing mert', async () => ((await recordPlayback(1)) < -80 ? true : undefined), 10_000);
    await invokeVoice('attach', { trackSid: subscribed.trackSid });
    await invokeVoice('set_volume', { identity: ids.mert, source: 'microphone', gain: 0 });
    await poll('volume 0 silences mert', async () => ((await recordPlayback(1)) < -80 ? true : undefined), 10_000);
    await invokeVoice('set_volume', { identity: ids.mert, source: 'microphone', gain: 1 });
  });

  it("the settings' meter reads the call's own capture: levels after RNNoise, no second recording stream", async () => {
    const player = pulse.play(speech);
    try {
      await invokeVoice('start_meter', { deviceId: 'microphone', noiseSuppression: true });
      const levels = await poll('levels from the host', async () => {
        const seen = (await voiceEvents()).filter((e) => e.type === 'level');
        return seen.length >= 10 ? seen : undefined;
      });
      expect(Math.max(...levels.map((e) => e.rms as number))).toBeGreaterThan(-40);
      expect(recordingStreams(), "one capture: the call's").toBe(1);
    } finally {
      player.stop();
      await invokeVoice('stop_meter');
    }
    const count = (await voiceEvents()).filter((e) => e.type === 'level').length;
    await new Promise((r) => setTimeout(r, 300));
    expect((await voiceEvents()).filter((e) => e.type === 'level').length).toBeLessThanOrEqual(count + 1);
  });

  it("mute and unmute reach the other side and come back as the own participant's track state", async () => {
    const player = pulse.play(speech);
    await poll('the app speaks', async () =>
      (await voiceEvents()).filter((e) => e.type === 'localSpeaking').at(-1)?.speaking ? true : undefined,
    );
    await invokeVoice('set_microphone_enabled', { enabled: false });
    await poll('mert sees demo muted', async () => ((await micOf())?.muted ? true : undefined));
    // Muted, the app does not speak however loud the room is.
    await new Promise((r) => setTimeout(r, 1000));
    player.stop();
    expect((await voiceEvents()).filter((e) => e.type === 'localSpeaking').at(-1)).toEqual({ type: 'localSpeaking', speaking: false });
    await poll(
      'the app sees its own track muted',
      async () =>
        (await voiceEvents()).some(
          (e) => e.type === 'participant' && (e.participant as any).isLocal && (e.participant as any).tracks.some((t: any) => t.muted),
        ) || undefined,
    );
    await invokeVoice('set_microphone_enabled', { enabled: true });
    await poll('mert sees demo unmuted', async () => ((await micOf())?.muted === false ? true : undefined));
  });

  it('the media server removing the app ends its room with one disconnected event', async () => {
    expect(service.media!.removeParticipant(`channel:${room.channelId}`, ids.demo)).toBe(true);
    await poll('the app is told', async () => ((await voiceEvents()).some((e) => e.type === 'disconnected') ? true : undefined));
    expect((await voiceEvents()).filter((e) => e.type === 'disconnected')).toEqual([
      { type: 'disconnected', reason: 'participant_removed' },
    ]);
    await poll('mert sees demo leave', async () => ((await remote())[ids.demo] ? undefined : true), 15_000);
  });

  it('a reload of the page during a call leaves the room, and its media threads end', async () => {
    const pid = app.appPid()!;
    const threads = threadCount(pid);
    const grant = await grantFor('demo');
    await invokeVoice('connect', { url: grant.url, token: grant.token });
    await invokeVoice('publish_microphone', { deviceId: null });
    await poll('mert sees demo again', async () => ((await remote())[ids.demo] ? true : undefined), 15_000);
    await app.session.refresh();
    await app.waitForPage();
    await poll('mert sees demo leave after the reload', async () => ((await remote())[ids.demo] ? undefined : true), 15_000);
    await poll('the media threads end', async () => (threadCount(pid) <= threads ? true : undefined), 10_000);
    await app.execute(
      `window.__voiceEvents = [];
       window.__VESMARO_BRIDGE__.listen('vesmaro://voice', (e) => window.__voiceEvents.push(e.payload));`,
    );
  });

  it('the microphone device vanishing mid-call (the default one, or the one chosen): the capture moves to another source and the call goes on', async () => {
    const grant = await grantFor('demo');
    await invokeVoice('connect', { url: grant.url, token: grant.token });
    const pid = app.appPid()!;
    const pactl = (...args: string[]) =>
      execFileSync('pactl', args, { env: { ...process.env, PULSE_SERVER: pulse.server }, encoding: 'utf8' }).trim();
    const packets = async () => (await demoMicrophone())?.packetsReceived ?? 0;
    for (const deviceId of [null, 'microphone']) {
      await invokeVoice('publish_microphone', { deviceId });
      await poll('mert sees demo once more', async () => ((await micOf())?.muted === false ? true : undefined), 15_000);
      const threads = threadCount(pid);
      const module = pactl('list', 'short', 'modules')
        .split('\n')
        .find((line) => line.includes('module-remap-source'))!
        .split('\t')[0];
      pactl('unload-module', module);
      try {
        const before = await packets();
        // PulseAudio hands the recording stream to another source; packets keep coming (DTX: few in silence).
        await poll('demo still sending', async () => ((await packets()) > before + 5 ? true : undefined), 15_000);
        expect((await micOf())?.muted).toBe(false);
        expect((await voiceEvents()).filter((e) => e.type === 'disconnected' || e.type === 'microphoneLost')).toEqual([]);
        expect(recordingStreams()).toBe(1);
        expect(threadCount(pid)).toBeLessThanOrEqual(threads);
      } finally {
        pactl('load-module', 'module-remap-source', 'master=feed.monitor', 'source_name=microphone', 'channels=1');
        pactl('set-default-source', 'microphone');
      }
      if (deviceId === null) await invokeVoice('unpublish_microphone');
    }
  });

  it('leaving is seen by the other side, and the engine can join again afterwards', async () => {
    await invokeVoice('disconnect');
    await poll('mert sees demo leave', async () => ((await remote())[ids.demo] ? undefined : true), 15_000);
    expect((await voiceEvents()).filter((e) => e.type === 'disconnected')).toHaveLength(1);
    const again = await app.invoke('plugin:voice|publish_microphone', { deviceId: null });
    expect(again).toEqual({ ok: false, error: 'Bir ses odasına bağlı değilsiniz.' });
  });

  it('outside a call the meter opens a capture of its own while it runs; a device that is gone gives the default one', async () => {
    await app.execute('window.__voiceEvents = []; return true');
    expect(recordingStreams()).toBe(0);
    await invokeVoice('start_meter', { deviceId: null, noiseSuppression: false });
    await poll('levels of the meter', async () => ((await voiceEvents()).filter((e) => e.type === 'level').length >= 3 ? true : undefined));
    expect(recordingStreams()).toBe(1);
    await invokeVoice('stop_meter');
    await poll('its capture is closed', async () => (recordingStreams() === 0 ? true : undefined));
    await app.execute('window.__voiceEvents = []; return true');
    await invokeVoice('start_meter', { deviceId: 'no-such-source', noiseSuppression: true });
    await poll('levels of the default microphone', async () =>
      (await voiceEvents()).filter((e) => e.type === 'level').length >= 3 ? true : undefined,
    );
    await invokeVoice('stop_meter');
  });
});

// The same room through the app itself: the page's voice engine runs unchanged on the host's room engine.
describe("the desktop app in Deep Circuit's Lounge", () => {
  beforeAll(async () => {
    await login('demo');
    await app.close();
    driver = await launchDesktopDriver({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
    await driver.app.session.setScriptTimeout(30_000);
  });

  it('joins by a click, and each side hears the other', async () => {
    await signIn(driver!);
    await driver!.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
    await driver!.click(`.dock-server[aria-label="Deep Circuit"]`);
    // Lounge is the server's first voice channel.
    await driver!.waitFor('.channel-row.is-voice .channel-name', { text: 'Lounge' });
    await driver!.click('.channel-row.is-voice');
    await driver!.waitFor('.profile-voice-leave-button', { timeoutMs: 20_000 });
    await poll('mert sees demo join', async () => ((await micOf()) ? true : undefined), 20_000);
    const before = (await demoMicrophone())?.totalAudioEnergy ?? 0;
    const player = pulse.play(speech);
    try {
      await mertHearsDemo((audio) => audio.totalAudioEnergy > before);
    } finally {
      player.stop();
    }
    await poll('demo plays mert', async () => ((await recordPlayback(1.5)) > -40 ? true : undefined), 20_000);
  });

  it("push-to-talk keys the host's microphone itself, even while the page is busy; the page learns of it", async () => {
    const env = appEnvironment(driver!.app);
    const xdotool = (...args: string[]) => expect(spawnSync('xdotool', args, { env }).status).toBe(0);
    const energy = async () => (await demoMicrophone())?.totalAudioEnergy ?? 0;
    await driver!.click('.profile-card-controls button', 'Ayarlar');
    await driver!.click('.audio-mode-buttons button', 'Push to talk');
    await driver!.waitFor('.ptt-settings .settings-hint[role="status"]', {
      text: 'The shortcut is registered in the desktop app.',
      timeoutMs: 15_000,
    });
    await poll('mert sees demo muted until the key is held', async () => ((await micOf())?.muted ? true : undefined));
    const player = pulse.play(speech);
    try {
      // The page's script is stuck for 4 s: only the host can open the microphone meanwhile.
      const busy = driver!.evaluate<number>('const until = Date.now() + 4000; while (Date.now() < until) {} return Date.now()');
      await new Promise((r) => setTimeout(r, 300));
      const before = await energy();
      xdotool('keydown', '--delay', '0', 'alt+shift+v');
      await poll(
        'mert sees demo unmuted and hears him',
        async () => ((await micOf())?.muted === false && (await energy()) > before ? true : undefined),
        3_000,
      );
      const opened = Date.now();
      expect(await busy, 'the microphone opened while the page was still busy').toBeGreaterThan(opened);
      // The page learns of the key from the shortcut's event (the settings show it held).
      const held = () => driver!.evaluate<string | null>(`return document.querySelector('.ptt-held')?.dataset.held ?? null`);
      await poll('the page sees the key held', async () => ((await held()) === 'true' ? true : undefined));
      xdotool('keyup', '--delay', '0', 'alt+shift+v');
      await poll('mert sees demo muted again', async () => ((await micOf())?.muted ? true : undefined));
      await poll('the page sees the key released', async () => ((await held()) === 'false' ? true : undefined));
      await driver!.click('.audio-mode-buttons button', 'Open mic');
      await poll('open mic: mert sees demo unmuted', async () => ((await micOf())?.muted === false ? true : undefined));
    } finally {
      player.stop();
      spawnSync('xdotool', ['keyup', 'alt+shift+v'], { env });
      // Whatever happened, the next scenario starts in open mic with the settings closed.
      await driver!.evaluate(
        `[...document.querySelectorAll('.audio-mode-buttons button')].find((b) => b.textContent.includes('Open mic'))?.click();
         document.querySelector('.settings-close')?.click();
         return true`,
      );
    }
  });

  it('mute, deafen and leave from the user panel', async () => {
    const [mute, deafen] = ['.profile-voice-control-button:nth-of-type(1)', '.profile-voice-control-button:nth-of-type(2)'];
    await driver!.click(mute);
    await poll('mert sees demo muted', async () => ((await micOf())?.muted ? true : undefined));
    await driver!.click(mute);
    await poll('mert sees demo unmuted', async () => ((await micOf())?.muted === false ? true : undefined));
    await driver!.click(deafen);
    await poll('demo plays nothing while deafened', async () => ((await recordPlayback(1)) < -80 ? true : undefined), 10_000);
    await poll('deafened demo is muted for mert', async () => ((await micOf())?.muted ? true : undefined));
    await driver!.click(deafen);
    await poll('demo plays mert again', async () => ((await recordPlayback(1.5)) > -40 ? true : undefined), 10_000);
    await driver!.click('.profile-voice-leave-button');
    await poll('mert sees demo leave', async () => ((await remote())[ids.demo] ? undefined : true), 15_000);
  });
});
