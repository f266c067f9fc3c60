// Watching somebody else's screen share in the desktop app: a Chromium person (livekit-client) shares a drawn
// canvas with a tone as its sound in Deep Circuit's Lounge; the desktop app, in the room through the host's
// engine, opens the stream from the live badge and draws the host's decoded frames on a canvas. The media
// stand-in forwards the video only while the app watches (its log says when it pauses and resumes the track);
// the share's sound plays through the host at demo's volume for the sharer.
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { launchChromium, voicePersonSwitches } from '../support/chromium';
import type { StaticSite } from '../support/staticServer';
import { launchDesktopDriver, type DesktopAppDriver } from './appDriver';
import { stopDisplay } from './launch';
import type { PulseAudio } from './pulseAudio';
import { joinLoungeFromTheApp, personInLounge, startLoungeRig } from './hostVoiceRig';
import { logOnFailure, speechWav, type Lounge, type VoiceService } from '../support/voice';

let service: VoiceService;
let site: StaticSite;
let browser: Browser;
let pulse: PulseAudio;
let person: Page;
let driver: DesktopAppDriver;
let room: Lounge;
const mediaLog: string[] = [];

const SIZE = { width: 1280, height: 720 };
const badge = () => `.voice-mini-item[data-user-id="${room.ids.mert}"] .voice-stream-badge`;
const VIEW = '.screen-share-panel';
const CANVAS = `${VIEW} canvas.screen-share-video`;

/** What the stream view's canvas shows: its size, the frames drawn, and whether its picture has colour. */
interface CanvasReading {
  width: number;
  height: number;
  frames: number;
  coloured: boolean;
}
const readCanvas = () =>
  driver.evaluate<CanvasReading | null>(`
    const canvas = document.querySelector(${JSON.stringify(CANVAS)});
    if (!canvas) return null;
    let coloured = false;
    if (canvas.width > 0 && canvas.height > 0) {
      const copy = document.createElement('canvas');
      copy.width = 64; copy.height = 36;
      const ctx = copy.getContext('2d');
      ctx.drawImage(canvas, 0, 0, 64, 36);
      const pixels = ctx.getImageData(0, 0, 64, 36).data;
      for (let i = 0; i < pixels.length && !coloured; i += 4) coloured = pixels[i] + pixels[i + 1] + pixels[i + 2] > 60;
    }
    return { width: canvas.width, height: canvas.height, frames: Number(canvas.dataset.frames || 0), coloured };`);

/** The stand-in's pause and resume lines for demo's copy of mert's share, in order. */
const trackSettings = () => mediaLog.filter((line) => line.includes(`/${room.ids.demo}: `) && / (paused|resumed) track /.test(line));

/** Waits until the view draws mert's frames at their size and they keep coming; the reading. */
async function framesFlowing(): Promise<CanvasReading> {
  const first = await poll(
    'the stream view draws frames at their size',
    async () => {
      const reading = await readCanvas();
      return reading && reading.width === SIZE.width && reading.height === SIZE.height && reading.coloured && reading.frames > 0
        ? reading
        : undefined;
    },
    20_000,
  );
  return poll('more frames are drawn', async () => {
    const reading = await readCanvas();
    return reading && reading.frames > first.frames ? reading : undefined;
  });
}

beforeAll(async () => {
  const tone = speechWav('host-screen-watch', 'Nobody speaks here.');
  ({ service, pulse, site, room } = await startLoungeRig(mediaLog));
  await room.login('demo');
  // Mert publishes no microphone: what the app plays is the share's sound alone.
  browser = await launchChromium(voicePersonSwitches(tone));
  person = await personInLounge(browser, site, room, 'mert', mediaLog);

  driver = await launchDesktopDriver({ serviceOrigin: service.origin, env: { PULSE_SERVER: pulse.server } });
  await joinLoungeFromTheApp(driver);
}, 120_000);

afterEach(
  logOnFailure(
    () => mediaLog,
    () => driver?.app.driverLog(),
  ),
);

afterAll(async () => {
  await driver?.close();
  await browser?.close();
  await Promise.all([site?.close(), service?.close(), pulse?.close()]);
  stopDisplay();
});

describe("the desktop app watching a browser person's screen share", () => {
  it('shows the live badge; the video stays paused until the stream view opens, which then draws its frames', async () => {
    await person.evaluate((size) => (window as any).voiceTest.shareScreen(size), SIZE);
    await driver.waitFor(badge(), { timeoutMs: 20_000 });
    await poll('the server pauses the share for demo, who does not watch', async () =>
      trackSettings().at(-1)?.includes(' paused track ') ? true : undefined,
    );
    await driver.click(badge());
    await driver.waitFor(`${VIEW} h2`, { text: 'Mert Demir is live' });
    const reading = await framesFlowing();
    expect(reading).toMatchObject({ ...SIZE, coloured: true });
    expect(trackSettings().at(-1)).toContain(' resumed track ');
  });

  it("plays the share's sound through the host, at demo's volume for mert", async () => {
    await poll("demo hears the share's sound", async () => ((await pulse.playbackPeak(1)) > -40 ? true : undefined), 20_000);
    const setVolume = async (value: number) => {
      // The voice member menu of mert under Lounge, opened as a right click does; its volume slider moved.
      await driver.evaluate(`
        const row = document.querySelector('.voice-mini-item[data-user-id="${room.ids.mert}"] .voice-mini-user');
        row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, button: 2, clientX: 40, clientY: 40 }));
        return null;`);
      await driver.waitFor('[role="menu"] input[type="range"]');
      await driver.evaluate(`
        const slider = document.querySelector('[role="menu"] input[type="range"]');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '${value}');
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        slider.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
        return null;`);
    };
    await setVolume(0);
    await poll("demo's volume 0 for mert silences the share", async () => ((await pulse.playbackPeak(1)) < -80 ? true : undefined), 10_000);
    await setVolume(100);
    await poll('the share is heard again', async () => ((await pulse.playbackPeak(1)) > -40 ? true : undefined), 10_000);
  });

  it('back to chat stops watching: the canvas goes and the server pauses the video again; opening it again resumes it', async () => {
    await driver.click(`${VIEW} button`, 'Back to chat');
    await driver.waitFor(VIEW, { gone: true });
    await poll('the server pauses the share again', async () => (trackSettings().at(-1)?.includes(' paused track ') ? true : undefined));
    const pauses = trackSettings().length;
    await driver.click(badge());
    await framesFlowing();
    expect(
      trackSettings()
        .slice(pauses)
        .map((line) => line.includes(' resumed track ')),
    ).toEqual([true]);
  });

  it('mert stopping the share closes the stream view and takes the badge away', async () => {
    await person.evaluate(() => (window as any).voiceTest.stopScreenShare());
    await driver.waitFor(VIEW, { gone: true, timeoutMs: 15_000 });
    await driver.waitFor(badge(), { gone: true });
    await poll('no sound of the share is left', async () => ((await pulse.playbackPeak(1)) < -80 ? true : undefined), 10_000);
  });
});
