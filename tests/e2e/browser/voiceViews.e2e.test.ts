// The voice views in Chromium against the local service: who sits in each voice channel of the channel list
// (put there through the control interface, announced by the hub), the voice stage, the user panel and the
// Voice & video settings tab, with screenshots of each in both languages.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { screenshotDir, webDist } from '../support/paths';
import { voiceRow } from '../support/voice';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, type Person } from './people';

interface World {
  users: { id: string; username: string }[];
  servers: { id: string; name: string; channels: { id: string; name: string; type?: string }[] }[];
}

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let ids: Record<string, string>;

const shots = join(screenshotDir, 'voice');
const peopleUnder = (page: Page, name: string) =>
  voiceRow(page, name)
    .locator('xpath=..')
    .locator('.voice-mini-item')
    .evaluateAll((items) => items.map((item) => item.querySelector('.voice-mini-name')?.textContent ?? ''));

/** Lets running transitions finish, so a screenshot shows the state at rest. */
const settled = (page: Page) =>
  page.evaluate(() => Promise.all(document.getAnimations().map((animation) => animation.finished)).then(() => true));

async function setLanguage(page: Page, locale: 'en' | 'tr'): Promise<void> {
  await page.evaluate((value) => {
    const item = JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{"state":{},"version":0}');
    item.state.localePreference = value;
    localStorage.setItem('vesmaro-settings', JSON.stringify(item));
  }, locale);
  await page.reload();
}

beforeAll(async () => {
  ensureWebBuild();
  mkdirSync(shots, { recursive: true });
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  const world = await service.control<World>('GET', 'world');
  ids = Object.fromEntries(world.users.map((user) => [user.username, user.id]));
  const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
  ids.gaming = deep.channels.find((channel) => channel.name === 'Gaming')!.id;
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo');
  await openChannel(demo.page, 'Deep Circuit', 'general');
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('voice channels in the channel list', () => {
  it('lists the people the service puts into a voice channel, live, with a count, and takes them out again', async () => {
    const page = demo.page;
    await service.control('POST', 'voice', { userId: ids.ayla, channelId: ids.gaming });
    await service.control('POST', 'voice', { userId: ids.jonas, channelId: ids.gaming });
    await expect.poll(() => peopleUnder(page, 'Gaming')).toEqual(['Ayla Kaya', 'Jonas Berg']);
    expect(await voiceRow(page, 'Gaming').locator('.channel-item-badge').textContent()).toBe('2');
    // Not the user's channel: nobody shows speaking or muted there.
    expect(await voiceRow(page, 'Gaming').locator('xpath=..').locator('.is-speaking, .voice-mark').count()).toBe(0);
    await service.control('POST', 'voice', { userId: ids.jonas });
    await expect.poll(() => peopleUnder(page, 'Gaming')).toEqual(['Ayla Kaya']);
  });

  it('opens the voice member menu with the audio controls, stored per server', async () => {
    const page = demo.page;
    const ayla = page.locator(`.voice-mini-item[data-user-id="${ids.ayla}"] .voice-mini-user`);
    await ayla.click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Member actions' });
    await menu.waitFor();
    expect(await menu.locator('.menu-item').first().textContent()).toBe('Open profile');
    await menu.getByRole('slider', { name: 'User volume' }).fill('0');
    await menu.getByRole('menuitemcheckbox', { name: 'Mute only for me' }).click();
    await page.locator('.toast-message', { hasText: 'Ayla Kaya is now muted only for you' }).waitFor();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{}').state);
    expect(stored.memberVolumesByServer).toEqual({ [Object.keys(stored.memberVolumesByServer)[0]]: { [ids.ayla]: 0 } });
    expect(Object.values(stored.localMutedUsersByServer)).toEqual([[ids.ayla]]);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  });
});

describe('moving a member by dragging', () => {
  it('the owner drags a member from one voice channel onto another; both lists follow the service', async () => {
    const page = demo.page;
    await service.control('POST', 'voice', { userId: ids.jonas, channelId: ids.gaming });
    await expect.poll(() => peopleUnder(page, 'Gaming')).toContain('Jonas Berg');
    const jonas = page.locator(`.voice-mini-item[data-user-id="${ids.jonas}"] .voice-mini-user`);
    expect(await jonas.getAttribute('class')).toContain('is-draggable');
    expect(await jonas.getAttribute('title')).toBe('Drag to move to another voice channel');
    const from = (await jonas.boundingBox())!;
    const to = (await voiceRow(page, 'Lounge').boundingBox())!;
    await page.mouse.move(from.x + 20, from.y + from.height / 2);
    await page.mouse.down();
    // Less than 6 px is still a press.
    await page.mouse.move(from.x + 25, from.y + from.height / 2);
    expect(await page.locator('.voice-drag-preview').count()).toBe(0);
    await page.mouse.move(to.x + 40, to.y + to.height / 2, { steps: 8 });
    await page.locator('.voice-drag-preview', { hasText: 'Move to voice channel' }).waitFor();
    expect(await page.evaluate(() => document.body.classList.contains('is-voice-member-dragging'))).toBe(true);
    expect(await voiceRow(page, 'Lounge').getAttribute('class')).toContain('is-voice-drop-active');
    await page.mouse.up();
    await expect.poll(() => peopleUnder(page, 'Lounge')).toEqual(['Jonas Berg']);
    await expect.poll(() => peopleUnder(page, 'Gaming')).not.toContain('Jonas Berg');
    expect(await page.locator('.voice-drag-preview').count()).toBe(0);
    expect(await page.evaluate(() => document.body.classList.contains('is-voice-member-dragging'))).toBe(false);
    // The click after the drop opened no popout.
    expect(await page.getByRole('dialog', { name: 'Member card' }).count()).toBe(0);
    await service.control('POST', 'voice', { userId: ids.jonas });
  });
});

describe('screens', () => {
  it('the list, the stage and the Voice & video tab in English and Turkish', async () => {
    const page = demo.page;
    await service.control('POST', 'voice', { userId: ids.jonas, channelId: ids.gaming });
    for (const locale of ['en', 'tr'] as const) {
      await setLanguage(page, locale);
      await page.locator('.dock-server[aria-label="Deep Circuit"]').click({ timeout: 20_000 });
      await voiceRow(page, 'Gaming').waitFor();
      await expect.poll(() => peopleUnder(page, 'Gaming')).toHaveLength(2);
      await voiceRow(page, 'Gaming').click();
      await page.locator('.voice-stage').waitFor();
      await settled(page);
      await page.screenshot({ path: join(shots, `stage-${locale}.png`) });
      await page.locator('.channel-nav').screenshot({ path: join(shots, `list-${locale}.png`) });
      await page.locator('.profile-card').getByRole('button', { name: 'Ayarlar' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.locator('.audio-settings').waitFor();
      await dialog.getByRole('button', { name: locale === 'en' ? 'Push to talk' : 'Bas-konuş', exact: true }).click();
      await dialog.locator('.ptt-settings').waitFor();
      await settled(page);
      await page.screenshot({ path: join(shots, `settings-${locale}.png`) });
      // The tab scrolls inside the dialog: the first ancestor that overflows.
      await dialog.locator('.audio-settings').evaluate((tab) => {
        for (let node: Element | null = tab; node; node = node.parentElement) {
          if (node.scrollHeight > node.clientHeight + 1 && getComputedStyle(node).overflowY !== 'visible')
            return node.scrollTo(0, node.scrollHeight);
        }
      });
      await settled(page);
      await page.screenshot({ path: join(shots, `settings-devices-${locale}.png`) });
      await page.keyboard.press('Escape');
      // The smallest window the layout holds.
      await page.setViewportSize({ width: 900, height: 600 });
      await settled(page);
      await page.screenshot({ path: join(shots, `stage-900x600-${locale}.png`) });
      await page.setViewportSize({ width: 1280, height: 800 });
    }
    await setLanguage(page, 'en');
  });
});
