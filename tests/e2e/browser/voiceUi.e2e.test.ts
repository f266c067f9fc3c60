// The voice views over the real voice engine, driven through the views only: demo (owner of Deep Circuit)
// and ayla in Chromium with fake microphones playing speech made at test time, against the local service and
// its media stand-in. Joining from the channel list, each other on the stage and in the list, the speaking
// ring, a mute seen by the other side, a member volume of 0 silencing that person for the user alone, a drag
// to another voice channel by the owner, a microphone chosen in the settings during a session, and a call
// from a conversation ringing on the other side.
//
// What a page plays is read from a tap on every Web Audio destination (`voice/appVoice.ts`; the engine mixes
// remote audio there).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { screenshotDir } from '../support/paths';
import { channelRow, joinVoiceChannel, logOnFailure, speechWav, startVoiceApp, voiceRow, type VoiceApp } from '../support/voice';
import type { Person } from './people';
import { played } from './voice/appVoice';

let rig: VoiceApp;
let demo: Person;
let ayla: Person;
let ids: Record<string, string> = {};
const shots = join(screenshotDir, 'voice');

const LOUD = 0.01;
const QUIET = 0.001;

/** Headless Chromium has no screen to pick: a share captures a canvas that keeps drawing. */
function canvasScreen(): void {
  navigator.mediaDevices.getDisplayMedia = async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 360;
    const context = canvas.getContext('2d')!;
    let frame = 0;
    setInterval(() => {
      context.fillStyle = `hsl(${(frame += 7) % 360} 60% 40%)`;
      context.fillRect(0, 0, canvas.width, canvas.height);
    }, 33);
    return canvas.captureStream(30);
  };
}

const peopleUnder = (page: Page, name: string) =>
  voiceRow(page, name)
    .locator('xpath=..')
    .locator('.voice-mini-item')
    .evaluateAll((items) => items.map((item) => item.getAttribute('data-user-id')));
const person = (page: Page, userId: string) => page.locator(`.voice-mini-item[data-user-id="${userId}"]`);
const card = (page: Page, userId: string) => page.locator(`.voice-card[data-user-id="${userId}"]`);

beforeAll(async () => {
  rig = await startVoiceApp(speechWav('voice-ui', 'This is the voice stage speaking. One, two, three, four, five, six. Can you hear me?'));
  ids = rig.world.ids;
  // Ayla reads the app in Turkish: the screens of a session are taken in both languages at once.
  [demo, ayla] = await Promise.all([
    rig.open('demo', { initScripts: [canvasScreen] }),
    rig.open('ayla', { locale: 'tr', initScripts: [canvasScreen] }),
  ]);
}, 180_000);

afterEach(logOnFailure(() => rig?.log));

afterAll(async () => {
  await rig?.close();
});

describe('a voice channel through the views', () => {
  it('two people join Lounge from the channel list and see each other on the stage and in the list', async () => {
    await Promise.all([joinVoiceChannel(demo.page, 'Lounge'), joinVoiceChannel(ayla.page, 'Lounge')]);
    for (const [page, other] of [
      [demo.page, ids.ayla],
      [ayla.page, ids.demo],
    ] as const) {
      await card(page, other).waitFor({ timeout: 20_000 });
      await expect.poll(() => peopleUnder(page, 'Lounge'), { timeout: 15_000 }).toEqual(expect.arrayContaining([ids.demo, ids.ayla]));
      await page.locator('.voice-stage .voice-chip.is-live').first().waitFor();
      expect(await voiceRow(page, 'Lounge').getAttribute('class')).toContain('is-connected');
      expect(await page.locator('.presence-button.is-voice-active').textContent()).toBe('Deep Circuit / Lounge');
      await page.getByRole('button', { name: 'Mikrofonu kapat' }).waitFor();
    }
    // Jonas sits in the Lounge in the service's record (the demo data), without a client.
    await demo.page.locator('.voice-stage').getByText('3 people are on the same voice line.').waitFor();
  });

  it('the talker gets the speaking ring on the other side, in the list and on the stage', async () => {
    await card(ayla.page, ids.demo).and(ayla.page.locator('.is-speaking')).waitFor({ timeout: 20_000 });
    await person(ayla.page, ids.demo).locator('.voice-mini-avatar.is-speaking').waitFor({ timeout: 10_000 });
    expect(await card(ayla.page, ids.demo).locator('.voice-state').textContent()).toBe('Konuşuyor');
    await card(demo.page, ids.ayla).and(demo.page.locator('.is-speaking')).waitFor({ timeout: 20_000 });
    mkdirSync(shots, { recursive: true });
    await demo.page.screenshot({ path: join(shots, 'stage-live-en.png') });
    await ayla.page.screenshot({ path: join(shots, 'stage-live-tr.png') });
  });

  it('a mute is seen by the other side as the microphone mark', async () => {
    await demo.page.getByRole('button', { name: 'Mikrofonu kapat' }).click();
    await demo.page.getByRole('button', { name: 'Mikrofonu aç' }).waitFor();
    await person(ayla.page, ids.demo).getByRole('img', { name: 'Mikrofon kapalı' }).waitFor({ timeout: 10_000 });
    await card(ayla.page, ids.demo).getByText('Mikrofon kapalı').first().waitFor();
    await demo.page.getByRole('button', { name: 'Mikrofonu aç' }).click();
    await expect.poll(() => person(ayla.page, ids.demo).getByRole('img', { name: 'Mikrofon kapalı' }).count(), { timeout: 10_000 }).toBe(0);
  });

  it('a member volume of 0 silences that person for the user only', async () => {
    await poll('demo hears ayla', async () => ((await played(demo.page)) > LOUD ? true : undefined), 20_000);
    await person(demo.page, ids.ayla).locator('.voice-mini-user').click({ button: 'right' });
    const menu = demo.page.getByRole('menu', { name: 'Member actions' });
    await menu.getByRole('slider', { name: 'User volume' }).fill('0');
    await demo.page.keyboard.press('Escape');
    await poll('demo hears ayla no more', async () => ((await played(demo.page)) < QUIET ? true : undefined), 10_000);
    // Ayla still hears demo: the volume is demo's alone.
    await poll('ayla still hears demo', async () => ((await played(ayla.page)) > LOUD ? true : undefined), 10_000);
    await person(demo.page, ids.ayla).locator('.voice-mini-user').click({ button: 'right' });
    await menu.getByRole('slider', { name: 'User volume' }).fill('100');
    await demo.page.keyboard.press('Escape');
    await poll('demo hears ayla again', async () => ((await played(demo.page)) > LOUD ? true : undefined), 10_000);
  });

  it('a microphone chosen in the settings during the session is kept and the session goes on', async () => {
    const page = demo.page;
    await page.locator('.profile-card').getByRole('button', { name: 'Ayarlar' }).click();
    const mic = page.getByLabel('Microphone', { exact: true });
    await expect.poll(async () => (await mic.locator('option').count()) > 1, { timeout: 10_000 }).toBe(true);
    const chosen = await mic.locator('option').nth(1).getAttribute('value');
    await mic.selectOption(chosen!);
    await page.keyboard.press('Escape');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{}').state.micDeviceId);
    expect(stored).toBe(chosen);
    // Still in the room, still heard.
    await poll('ayla still hears demo', async () => ((await played(ayla.page)) > LOUD ? true : undefined), 10_000);
    expect(await peopleUnder(ayla.page, 'Lounge')).toContain(ids.demo);
  });

  it("a stream's live badge in the list shows it in the centre, also over a text channel, until another channel is chosen", async () => {
    await ayla.page.evaluate(() => (window as any).__vesmaroVoice.engine.startScreenShare());
    const badge = person(demo.page, ids.ayla).getByRole('button', { name: /View stream/ });
    await badge.waitFor({ timeout: 20_000 });
    expect(await badge.textContent()).toBe('LIVE');
    // Over a text channel: the stream takes the centre.
    await channelRow(demo.page, 'general').click();
    await demo.page.locator('.channel-view').waitFor();
    await badge.click();
    const stream = demo.page.getByRole('region', { name: 'Ayla Kaya is live' });
    await stream.waitFor({ timeout: 10_000 });
    await expect
      .poll(() => stream.locator('video').evaluate((video: HTMLVideoElement) => video.videoWidth), { timeout: 15_000 })
      .toBeGreaterThan(0);
    expect(
      await person(demo.page, ids.ayla)
        .getByRole('button', { name: /Hide stream/ })
        .getAttribute('class'),
    ).toContain('is-active');
    // Another channel gives the centre back.
    await channelRow(demo.page, 'general').click();
    await stream.waitFor({ state: 'detached' });
    await demo.page.locator('.channel-view').waitFor();
    await ayla.page.evaluate(() => (window as any).__vesmaroVoice.engine.stopScreenShare());
    await badge.waitFor({ state: 'detached', timeout: 15_000 });
    await voiceRow(demo.page, 'Lounge').click();
    await demo.page.locator('.voice-stage').waitFor();
  });

  it('the owner drags ayla to Gaming: her client follows and both lists show it', async () => {
    const page = demo.page;
    // Both rows in sight of the channel column (the user panel's voice buttons make it shorter).
    await voiceRow(page, 'Gaming').scrollIntoViewIfNeeded();
    // People who talk move to the top of the list: press where ayla is and check the drag is hers before the drop.
    await poll('a drag of ayla', async () => {
      const from = (await person(page, ids.ayla).locator('.voice-mini-user').boundingBox())!;
      await page.mouse.move(from.x + 20, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(from.x + 20, from.y + from.height / 2 + 12, { steps: 3 });
      const name = await page
        .locator('.voice-drag-preview strong')
        .textContent({ timeout: 2_000 })
        .catch(() => null);
      if (name === 'Ayla Kaya') return true;
      await page.mouse.move(5, 5);
      await page.mouse.up();
      return undefined;
    });
    const to = (await voiceRow(page, 'Gaming').boundingBox())!;
    await page.mouse.move(to.x + 40, to.y + to.height / 2, { steps: 8 });
    expect(await voiceRow(page, 'Gaming').getAttribute('class')).toContain('is-voice-drop-active');
    await page.mouse.up();
    await expect.poll(() => peopleUnder(page, 'Gaming'), { timeout: 20_000 }).toEqual([ids.ayla]);
    await expect.poll(() => voiceRow(ayla.page, 'Gaming').getAttribute('class'), { timeout: 20_000 }).toContain('is-connected');
    await expect.poll(() => peopleUnder(page, 'Lounge')).not.toContain(ids.ayla);
  });
});

describe('a conversation call through the views', () => {
  it('demo calls ayla from their direct conversation: she gets the ring toast and sees who is in the call', async () => {
    await ayla.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await ayla.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).waitFor({ state: 'detached' });
    await demo.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await demo.page.locator('.dock-home').click();
    await demo.page.locator('.social-inbox-row', { has: demo.page.locator('.social-inbox-row-title', { hasText: /^Ayla Kaya$/ }) }).click();
    await demo.page.locator('.conversation-call').click();
    // Ayla reads Turkish: "{actor} seni {label} için sesli sohbete çağırıyor".
    const ring = ayla.page.locator('.toast-message', { hasText: /^Demo Pilot seni .+ için sesli sohbete çağırıyor$/ });
    await ring.waitFor({ timeout: 20_000 });
    await expect.poll(() => demo.page.locator('.presence-button.is-voice-active').count(), { timeout: 20_000 }).toBe(1);
    expect(await demo.page.locator('.profile-connection-badge').getAttribute('aria-label')).toMatch(/^Sesli sohbet • /);
    expect(await demo.page.getByRole('button', { name: 'Ekran paylaşımı' }).count()).toBe(0);
    await ayla.page.locator('.dock-home').click();
    const row = ayla.page.locator('.social-inbox-row', { has: ayla.page.locator('.social-inbox-row-title', { hasText: /^Demo Pilot$/ }) });
    await row.locator('.social-inbox-voice').waitFor({ timeout: 15_000 });
    await demo.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await row.locator('.social-inbox-voice').waitFor({ state: 'detached', timeout: 15_000 });
  });
});
