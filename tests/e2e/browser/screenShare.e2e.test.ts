// Screen sharing through the views over the real voice engine: demo (owner of Deep Circuit) and ayla in
// Chromium against the local service and its media stand-in, both in Lounge with their microphones off. Ayla
// goes live from the stream settings dialog at 720p30 with system audio and then, changing the settings while
// live, at 1080p60 without; demo sees the live badge, opens the stream view, receives frames within the preset
// and hears the share's sound only while it is included, at his volume for her. The browser ending the capture on its own, a refused
// source picker, the stream view cleared by a change of server or channel, the stop seen by demo, and a
// conversation call without screen sharing.
//
// Chromium's fake capture stands in for the screen (`--use-fake-device-for-media-stream`, accepted by
// `--use-fake-ui-for-media-stream`): it honours the requested size and frame rate, reports the surface
// "monitor", and gives an audio track playing the fake audio file when audio is asked for (a real tab's sound
// cannot be captured headless; this is the same path from the capture's audio track on). A refusal is the
// page's capture rejecting with NotAllowedError, since the fake prompt accepts everything.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { screenshotDir, testOutput } from '../support/paths';
import { channelRow, joinVoiceChannel, logOnFailure, startVoiceApp, type VoiceApp } from '../support/voice';
import type { Person } from './people';
import { keepPeerConnections, played, sentVideoEncoding, videoFigures } from './voice/appVoice';

let rig: VoiceApp;
let demo: Person;
let ayla: Person;
let ids: Record<string, string> = {};
const shots = join(screenshotDir, 'voice');

const LOUD = 0.01;
const QUIET = 0.002;

/** A steady tone: what the fake microphone and the fake captured sound play. */
function makeToneWav(): string {
  const dir = join(testOutput, 'screen-share');
  mkdirSync(dir, { recursive: true });
  const wav = join(dir, 'tone.wav');
  execFileSync('sox', ['-n', '-r', '48000', '-c', '1', '-b', '16', wav, 'synth', '30', 'sine', '440', 'gain', '-6']);
  return wav;
}

const badge = (page: Page, userId: string) => page.locator(`.voice-mini-item[data-user-id="${userId}"] .voice-stream-badge`);
const streamView = (page: Page, title: string) => page.getByRole('region', { name: title });
const dialog = (page: Page) => page.getByRole('dialog', { name: 'Screen share' });
const toastText = (page: Page) => page.locator('.toast-message').allTextContents();
const store = (page: Page) =>
  page.evaluate(() => {
    const s = (window as any).__vesmaroVoice.store();
    return {
      starting: s.screenShareStarting,
      shares: s.screenShares.map((x: any) => ({ userId: x.userId, audio: !!x.audioTrack, label: x.label })),
      shown: s.activeScreenShareUserId,
    };
  });

/** Waits until the user's own share is live again after a start or restart, and no start is running. */
const ownLive = (page: Page, userId: string, audio?: boolean) =>
  poll(
    'the own stream is live',
    async () => {
      const s = await store(page);
      const own = s.shares.find((x: { userId: string }) => x.userId === userId);
      return !s.starting && own && (audio === undefined || own.audio === audio) ? true : undefined;
    },
    20_000,
  );

/** Demo opens ayla's stream from the live badge and waits for decoded frames to keep coming. */
async function watchAyla(): Promise<void> {
  await badge(demo.page, ids.ayla).waitFor({ timeout: 20_000 });
  if (!(await streamView(demo.page, 'Ayla Kaya is live').isVisible())) await badge(demo.page, ids.ayla).click();
  await streamView(demo.page, 'Ayla Kaya is live').locator('video.screen-share-video').waitFor({ timeout: 15_000 });
}

/** Demo's decoded frames of ayla's stream keep coming; the figures after 20 more. */
async function framesRising(page: Page) {
  const figures = () => videoFigures(page, 'inbound-rtp', ids.ayla);
  const first = await figures();
  await poll('decoded frames rise', async () => ((await figures()).frames > first.frames + 20 ? true : undefined), 20_000);
  return figures();
}

beforeAll(async () => {
  mkdirSync(shots, { recursive: true });
  rig = await startVoiceApp(makeToneWav());
  ids = rig.world.ids;
  [demo, ayla] = await Promise.all(['demo', 'ayla'].map((name) => rig.open(name, { initScripts: [keepPeerConnections] })));
  // Both in Lounge with the microphone off: what demo's page plays is the share's sound alone.
  for (const page of [demo.page, ayla.page]) {
    await joinVoiceChannel(page, 'Lounge');
    await page.getByRole('button', { name: 'Mikrofonu kapat' }).click({ timeout: 20_000 });
    await page.getByRole('button', { name: 'Mikrofonu aç' }).waitFor();
  }
  for (const [page, other] of [
    [demo.page, 'ayla'],
    [ayla.page, 'demo'],
  ] as const) {
    const id = ids[other];
    await poll(
      'both in the room',
      () =>
        page.evaluate(
          (id) => ((window as any).__vesmaroVoice.room()?.remoteParticipants.some((p: any) => p.identity === id) ? true : undefined),
          id,
        ),
      20_000,
    );
  }
}, 180_000);

afterEach(logOnFailure(() => rig?.log));

afterAll(async () => {
  await rig?.close();
});

describe('going live in a voice channel', () => {
  it('ayla goes live at 720p30 with system audio: demo sees the badge and the view, gets frames within the preset and hears it', async () => {
    const page = ayla.page;
    await page.getByRole('button', { name: 'Ekran paylaşımı' }).click();
    const modal = dialog(page);
    await modal.waitFor();
    expect(await modal.getByText('Connected channel: Lounge').count()).toBe(1);
    // Keyboard: the choices and the switch are reached with Tab and pressed with Space.
    await modal.getByRole('button', { name: /^720p/ }).focus();
    await page.keyboard.press('Space');
    await modal.getByRole('button', { name: /^30 FPS/ }).focus();
    await page.keyboard.press('Space');
    await modal.getByRole('checkbox', { name: /System audio/ }).focus();
    await page.keyboard.press('Space');
    expect(await modal.getByText('Selected profile: 720p • 30 FPS').count()).toBe(1);
    expect(await modal.getByText('System audio will also be requested when the stream starts.').count()).toBe(1);
    await page.screenshot({ path: join(shots, 'screen-share-dialog.png') });
    await modal.getByRole('button', { name: 'Start stream' }).click();
    await modal.waitFor({ state: 'detached', timeout: 20_000 });
    await streamView(page, 'You are live').waitFor();
    expect(await streamView(page, 'You are live').getByText('Full screen · Lounge').count()).toBe(1);
    expect(await page.locator('.profile-share-button').getAttribute('class')).toContain('is-live');
    expect(await sentVideoEncoding(page)).toMatchObject({
      maxBitrate: 2_500_000,
      maxFramerate: 30,
      contentHint: 'text',
      width: 1280,
      height: 720,
      frameRate: 30,
    });

    await watchAyla();
    expect(await badge(demo.page, ids.ayla).getAttribute('class')).toContain('is-active');
    const figures = await framesRising(demo.page);
    await demo.page.screenshot({ path: join(shots, 'screen-share-view.png') });
    expect(figures.width).toBeGreaterThan(0);
    expect(figures.width).toBeLessThanOrEqual(1280);
    expect(figures.height).toBeLessThanOrEqual(720);
    expect(figures.framesPerSecond).toBeLessThanOrEqual(32);
    await poll("demo plays the share's sound", async () => ((await played(demo.page)) > LOUD ? true : undefined), 20_000);
    expect(
      await streamView(demo.page, 'Ayla Kaya is live')
        .getByText('The stream audio keeps playing in the voice channel even without this view open.')
        .count(),
    ).toBe(1);
    // The share's sound follows demo's volume for ayla.
    const setVolume = async (value: string) => {
      await demo.page.locator(`.voice-mini-item[data-user-id="${ids.ayla}"] .voice-mini-user`).click({ button: 'right' });
      await demo.page.getByRole('menu', { name: 'Member actions' }).getByRole('slider', { name: 'User volume' }).fill(value);
      await demo.page.keyboard.press('Escape');
    };
    await setVolume('0');
    await poll("demo's volume 0 for ayla silences the share", async () => ((await played(demo.page)) < QUIET ? true : undefined), 10_000);
    await setVolume('100');
    await poll('the share is heard again', async () => ((await played(demo.page)) > LOUD ? true : undefined), 10_000);
  });

  it('changing the settings while live restarts the share: 1080p60 without system audio, frames within it and no share sound', async () => {
    const page = ayla.page;
    await streamView(page, 'You are live').getByRole('button', { name: 'Stream settings' }).click();
    const modal = dialog(page);
    await modal.getByRole('button', { name: /^1080p/ }).click();
    await ownLive(page, ids.ayla);
    await modal.getByRole('button', { name: /^60 FPS/ }).click();
    await ownLive(page, ids.ayla);
    await modal.getByRole('checkbox', { name: /System audio/ }).click();
    await ownLive(page, ids.ayla, false);
    expect(await modal.getByText('Selected profile: 1080p • 60 FPS').count()).toBe(1);
    expect(await modal.getByText('System audio is off.').count()).toBe(1);
    await modal.getByRole('button', { name: 'Close' }).click();
    await poll(
      'the new encoding is sent',
      async () => {
        const sent = await sentVideoEncoding(page);
        return sent?.maxBitrate === 8_000_000 ? sent : undefined;
      },
      15_000,
    ).then((sent) => expect(sent).toMatchObject({ maxFramerate: 60, contentHint: 'motion', width: 1920, height: 1080, frameRate: 60 }));
    // No restart was an error.
    expect((await toastText(page)).filter((text) => /could not be started/.test(text))).toEqual([]);

    await watchAyla();
    const figures = await framesRising(demo.page);
    expect(figures.width).toBeGreaterThan(0);
    expect(figures.width).toBeLessThanOrEqual(1920);
    expect(figures.height).toBeLessThanOrEqual(1080);
    expect(figures.framesPerSecond).toBeLessThanOrEqual(62);
    await expect
      .poll(() => store(demo.page).then((s) => s.shares.find((x: { userId: string }) => x.userId === ids.ayla)?.audio))
      .toBe(false);
    await poll('demo plays no share sound', async () => ((await played(demo.page)) < QUIET ? true : undefined), 10_000);
  });

  it("the browser's own stop ends the share cleanly; a refused picker afterwards shows no error", async () => {
    const page = ayla.page;
    // What the browser's "Stop sharing" does: the capture's track ends.
    await page.evaluate(() => {
      const room = (window as any).__vesmaroVoice.room();
      const track = room.localParticipant.getTrackPublication('screen_share').track.mediaStreamTrack as MediaStreamTrack;
      track.stop();
      track.dispatchEvent(new Event('ended'));
    });
    await streamView(page, 'You are live').waitFor({ state: 'detached', timeout: 15_000 });
    await badge(demo.page, ids.ayla).waitFor({ state: 'detached', timeout: 15_000 });
    await streamView(demo.page, 'Ayla Kaya is live').waitFor({ state: 'detached' });
    expect(await page.locator('.profile-share-button').getAttribute('class')).not.toContain('is-live');

    await page.evaluate(() => {
      const original = navigator.mediaDevices.getDisplayMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getDisplayMedia = async () => {
        navigator.mediaDevices.getDisplayMedia = original;
        throw new DOMException('Permission denied', 'NotAllowedError');
      };
    });
    await page.getByRole('button', { name: 'Ekran paylaşımı' }).click();
    await dialog(page).getByRole('button', { name: 'Start stream' }).click();
    await expect.poll(() => store(page).then((s) => s.starting)).toBe(false);
    await dialog(page).getByRole('button', { name: 'Start stream' }).waitFor();
    expect((await store(page)).shares).toEqual([]);
    expect((await toastText(page)).filter((text) => /could not be started/.test(text))).toEqual([]);
  });

  it('a change of server or channel clears the shown stream; ending it is seen by demo', async () => {
    const page = ayla.page;
    await dialog(page).getByRole('button', { name: /^720p/ }).click();
    await dialog(page).getByRole('button', { name: 'Start stream' }).click();
    await dialog(page).waitFor({ state: 'detached', timeout: 20_000 });
    await watchAyla();
    // Another server, then back: the stream is no longer shown.
    await demo.page.locator('.dock-server[aria-label="Night Owls"]').click();
    await streamView(demo.page, 'Ayla Kaya is live').waitFor({ state: 'detached' });
    await demo.page.locator('.dock-server[aria-label="Deep Circuit"]').click();
    await badge(demo.page, ids.ayla).waitFor();
    expect(await badge(demo.page, ids.ayla).getAttribute('class')).not.toContain('is-active');
    expect(await streamView(demo.page, 'Ayla Kaya is live').count()).toBe(0);
    // Shown again, then another channel.
    await badge(demo.page, ids.ayla).click();
    await streamView(demo.page, 'Ayla Kaya is live').waitFor();
    await channelRow(demo.page, 'general').click();
    await streamView(demo.page, 'Ayla Kaya is live').waitFor({ state: 'detached' });
    await demo.page.locator('.channel-view').waitFor();
    // Shown again, then ayla ends it from her view.
    await badge(demo.page, ids.ayla).click();
    await streamView(demo.page, 'Ayla Kaya is live').waitFor();
    await streamView(page, 'You are live').getByRole('button', { name: 'End stream' }).click();
    await page.locator('.toast-message', { hasText: 'The stream ended.' }).first().waitFor();
    await streamView(demo.page, 'Ayla Kaya is live').waitFor({ state: 'detached', timeout: 15_000 });
    await badge(demo.page, ids.ayla).waitFor({ state: 'detached' });
  });
});

describe('a conversation call', () => {
  it('offers no screen share: no button, and a start ends with the voice channel notice', async () => {
    await ayla.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await demo.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await demo.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).waitFor({ state: 'detached' });
    await demo.page.locator('.dock-home').click();
    await demo.page.locator('.social-inbox-row', { has: demo.page.locator('.social-inbox-row-title', { hasText: /^Ayla Kaya$/ }) }).click();
    await demo.page.locator('.conversation-call').click();
    await expect.poll(() => demo.page.locator('.presence-button.is-voice-active').count(), { timeout: 20_000 }).toBe(1);
    expect(await demo.page.getByRole('button', { name: 'Ekran paylaşımı' }).count()).toBe(0);
    await demo.page.evaluate(() => (window as any).__vesmaroVoice.engine.startScreenShare());
    await demo.page.locator('.toast-message', { hasText: 'You need to be in a voice channel first to start a stream.' }).first().waitFor();
    expect((await store(demo.page)).shares).toEqual([]);
  });
});
