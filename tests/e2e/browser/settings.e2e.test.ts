// The notification center and the settings dialog in Chromium against the local service: a mention arriving
// live, opening it at its message, marking everything read, a new display name seen by another person, and
// the language switched at once and back.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { webDist } from '../support/paths';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, type Person } from './people';

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let ayla: Person;

const launcher = (page: Page) => page.getByRole('button', { name: 'Bildirimleri aç' });
const center = (page: Page) => page.getByRole('dialog', { name: 'Notifications' });
/** The number the launcher's badge shows; 0 while it has none. */
const launcherCount = async (page: Page) => {
  const badge = launcher(page).locator('.count-badge');
  return (await badge.count()) === 0 ? 0 : Number(await badge.textContent());
};
const homeCount = async (page: Page) => {
  const badge = page.locator('.dock-home .count-badge');
  return (await badge.count()) === 0 ? 0 : Number((await badge.textContent())?.replace('+', ''));
};

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo');
  ayla = await openSignedIn(chromium.browser, site.origin, service.origin, 'ayla');
  await Promise.all([openChannel(demo.page, 'Deep Circuit', 'general'), openChannel(ayla.page, 'Deep Circuit', 'off-topic')]);
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await ayla?.close();
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('notification center', () => {
  it('counts a mention by ayla live, lists it and opens it at its message', async () => {
    const page = demo.page;
    const world = await service.control<{
      users: { id: string; username: string }[];
      servers: { name: string; channels: { id: string; name: string }[] }[];
    }>('GET', 'world');
    const id = (username: string) => world.users.find((user) => user.username === username)!.id;
    const offTopic = world.servers
      .find((server) => server.name === 'Deep Circuit')!
      .channels.find((channel) => channel.name === 'off-topic')!.id;
    await expect.poll(() => launcherCount(page)).toBeGreaterThan(0);
    const before = await launcherCount(page);

    const sent = await service.control<{ id: string }>('POST', 'messages', {
      channelId: offTopic,
      authorId: id('ayla'),
      content: `<@${id('demo')}> the depth gauge needs a look`,
    });
    await expect.poll(() => launcherCount(page), { timeout: 10_000 }).toBe(before + 1);

    await launcher(page).click();
    expect(await launcher(page).getAttribute('aria-expanded')).toBe('true');
    const first = center(page).locator('.notification-entry').first();
    // The service titles its mentions ("… mentioned you in #channel"); a title wins over the kind's headline.
    await expect.poll(() => first.locator('.notification-entry-headline').textContent()).toMatch(/^Ayla Kaya mentioned you/);
    expect(await first.locator('.notification-entry-preview').textContent()).toContain('the depth gauge needs a look');
    expect(await first.locator('.notification-entry-context').textContent()).toBe('Deep Circuit • #off-topic');
    expect(await first.locator('.notification-entry-dot').count()).toBe(1);

    await first.click();
    await center(page).waitFor({ state: 'detached' });
    await page.locator('.channel-view .channel-header-name', { hasText: 'off-topic' }).waitFor({ timeout: 20_000 });
    await page.locator(`.message-row[data-message-id="${sent.id}"]`).waitFor({ timeout: 20_000 });
    expect(await launcherCount(page)).toBeLessThanOrEqual(before);
  });

  it('marks everything read: the launcher count and its part of the home badge go', async () => {
    const page = demo.page;
    const unread = await launcherCount(page);
    expect(unread).toBeGreaterThan(0);
    const home = await homeCount(page);
    await launcher(page).click();
    const markAll = center(page).getByRole('button', { name: 'Mark as read' });
    await markAll.click();
    await expect.poll(() => launcherCount(page)).toBe(0);
    expect(await markAll.isDisabled()).toBe(true);
    expect(await center(page).locator('.notification-entry-dot').count()).toBe(0);
    expect(home).toBeLessThan(100);
    expect(await homeCount(page)).toBe(home - unread);
    await page.keyboard.press('Escape');
    await center(page).waitFor({ state: 'detached' });
    expect(await launcher(page).getAttribute('aria-expanded')).toBe('false');
  });
});

describe('settings', () => {
  it('a new display name shows in the profile card and on a new message seen by another person', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'off-topic');
    await page.locator('.profile-card-controls').getByRole('button', { name: 'Profil' }).click();
    const dialog = page.getByRole('dialog', { name: 'Control center' });
    await dialog.getByRole('tab', { name: 'Profile', selected: true }).waitFor();
    const field = dialog.getByLabel('Display name');
    await field.fill('  Demo Diver  ');
    await dialog.getByRole('button', { name: 'Save profile' }).click();
    await page.locator('.profile-card-name', { hasText: /^Demo Diver$/ }).waitFor();
    await page.getByRole('status').getByText('Profile updated').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    const input = page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('renamed and diving');
    await input.press('Enter');
    const seen = ayla.page.locator('.message-row', { has: ayla.page.locator('.message-content', { hasText: 'renamed and diving' }) });
    await seen.waitFor({ timeout: 10_000 });
    expect(await ayla.page.locator('.message-row .message-author', { hasText: 'Demo Diver' }).count()).toBeGreaterThan(0);
  });

  it('switches every visible text to Turkish at once, keeps it over a reload, and back', async () => {
    const page = demo.page;
    await page.locator('.profile-card-controls').getByRole('button', { name: 'Ayarlar' }).click();
    let dialog = page.getByRole('dialog', { name: 'Control center' });
    await dialog.getByRole('tab', { name: 'Voice & video', selected: true }).waitFor();
    await dialog.getByLabel('App language').selectOption('tr');
    dialog = page.getByRole('dialog', { name: 'Kontrol merkezi' });
    await dialog.getByRole('tab', { name: 'Ses ve görüntü', selected: true }).waitFor();
    expect(await launcher(page).locator('.notification-launcher-title').textContent()).toBe('Bildirimler');
    expect(await page.locator('html').getAttribute('lang')).toBe('tr');

    await page.reload();
    await launcher(page).locator('.notification-launcher-title', { hasText: 'Bildirimler' }).waitFor({ timeout: 20_000 });
    await page.locator('.profile-card-controls').getByRole('button', { name: 'Ayarlar' }).click();
    dialog = page.getByRole('dialog', { name: 'Kontrol merkezi' });
    await dialog.getByLabel('Uygulama dili').selectOption('en');
    await page.getByRole('dialog', { name: 'Control center' }).waitFor();
    expect(await launcher(page).locator('.notification-launcher-title').textContent()).toBe('Notifications');
  });
});
