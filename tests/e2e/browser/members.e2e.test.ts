// Members, profiles and moderation in Chromium against the local service, with demo (owner of Deep Circuit)
// and jonas (a plain member) signed in side by side, and mert (Moderator) for the hierarchy check: the member
// column's groups and a presence moving live, the popout and profile from a message author with the note,
// a role given live, a time-out within the hierarchy with the blocked composer, a move between voice rooms, and a kick that takes the
// server out of the kicked person's dock.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { webDist } from '../support/paths';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, type Person } from './people';

interface World {
  users: { id: string; username: string }[];
  servers: { id: string; name: string; roles: { id: string; name: string }[]; channels: { id: string; name: string }[] }[];
}

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let jonas: Person;
let ids: Record<string, string>;
let deepId: string;

const memberRow = (page: Page, username: string) => page.locator(`.member-row[data-user-id="${ids[username]}"]`);
const toast = (page: Page, text: string) => page.locator('.toast-message', { hasText: text });
const menu = (page: Page) => page.getByRole('menu', { name: 'Member actions' });

/** The column as drawn: each group title followed by the names under it. */
async function columnOf(page: Page): Promise<string[]> {
  return page
    .locator('.member-list-rows')
    .evaluate((rows) =>
      Array.from(rows.children).map((row) =>
        row.matches('.member-group-title') ? `# ${row.textContent}` : (row.querySelector('.member-row-label')?.textContent ?? ''),
      ),
    );
}

/** The group a member is drawn under. */
async function groupOf(page: Page, username: string): Promise<string | null> {
  const column = await columnOf(page);
  const name = await memberRow(page, username).locator('.member-row-label').textContent();
  const at = column.indexOf(name ?? '');
  if (at < 0) return null;
  for (let index = at; index >= 0; index--) if (column[index].startsWith('# ')) return column[index].slice(2);
  return null;
}

async function api(person: Person, method: string, path: string, body?: unknown): Promise<Response> {
  return fetch(`${service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${person.token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  const world = await service.control<World>('GET', 'world');
  ids = Object.fromEntries(world.users.map((user) => [user.username, user.id]));
  const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
  deepId = deep.id;
  ids.crew = deep.roles.find((role) => role.name === 'Crew')!.id;
  ids.gaming = deep.channels.find((channel) => channel.name === 'Gaming')!.id;
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo');
  jonas = await openSignedIn(chromium.browser, site.origin, service.origin, 'jonas');
  // The Crew gets a group of its own in the column.
  expect((await api(demo, 'PATCH', `/servers/${deepId}/roles/${ids.crew}`, { displaySeparately: true })).status).toBe(200);
  await Promise.all([openChannel(demo.page, 'Deep Circuit', 'general'), openChannel(jonas.page, 'Deep Circuit', 'general')]);
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await jonas?.close();
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('member column', () => {
  it('groups Deep Circuit by role and presence with presence dots, and moves ayla live when her presence changes', async () => {
    const page = demo.page;
    await expect
      .poll(() => columnOf(page), { timeout: 15_000 })
      .toEqual([
        '# Admin — 1',
        'Ayla Kaya',
        '# Moderator — 1',
        'Mert Demir',
        '# Crew — 2',
        'Kerem Yılmaz',
        'Selo',
        '# Online — 3',
        'Demo Pilot',
        'Jonas Berg',
        'Vesmaro Bot',
        '# Offline — 1',
        'Nora Lind',
      ]);
    expect(await memberRow(page, 'ayla').locator('.avatar-presence').getAttribute('aria-label')).toBe('Online');
    expect(await memberRow(page, 'selin').locator('.member-row-status').textContent()).toBe('Do not disturb');
    expect(await memberRow(page, 'vesbot').locator('.bot-badge').textContent()).toBe('BOT');
    // Mert holds Moderator and Crew and is listed once, under the higher.
    expect(await page.locator(`.member-row[data-user-id="${ids.mert}"]`).count()).toBe(1);

    await service.control('PATCH', `users/${ids.ayla}`, { simulatedPresence: 'offline' });
    await expect.poll(() => groupOf(page, 'ayla')).toBe('Offline — 2');
    expect(await memberRow(page, 'ayla').locator('.avatar-presence').getAttribute('aria-label')).toBe('Offline');
    await service.control('PATCH', `users/${ids.ayla}`, { simulatedPresence: 'online' });
    await expect.poll(() => groupOf(page, 'ayla')).toBe('Admin — 1');
  });

  it('opens the popout from a message author, keeps the note to 512 characters and saves it on closing, and leads to the profile', async () => {
    const page = demo.page;
    const author = page.locator('.channel-view .message-row .message-author', { hasText: 'Ayla Kaya' }).last();
    await author.click();
    const popout = page.getByRole('dialog', { name: 'Member card' });
    await popout.waitFor();
    expect(await popout.locator('.member-card-handle').textContent()).toBe('@ayla');
    expect(await popout.locator('.role-chip').allTextContents()).toEqual(['Admin']);
    const note = popout.getByRole('textbox', { name: 'Private note' });
    await expect.poll(() => note.isEnabled()).toBe(true);
    await note.fill('x'.repeat(520));
    expect((await note.inputValue()).length).toBe(512);
    expect(await popout.locator('.note-counter').last().textContent()).toBe('512/512');
    await note.fill('  Runs the night shift  ');
    // Escape right after typing: the note is saved before the popout goes.
    await page.keyboard.press('Escape');
    await popout.waitFor({ state: 'detached' });
    const saved = (await (await api(demo, 'GET', `/users/${ids.ayla}/note`)).json()) as { content: string };
    expect(saved.content).toBe('Runs the night shift');

    await author.click();
    await popout.getByRole('button', { name: 'Open full profile' }).click();
    const profile = page.getByRole('dialog', { name: 'Ayla Kaya' });
    await profile.waitFor();
    await expect.poll(() => profile.locator('.profile-badge').allTextContents()).toContain('Online');
    expect(await profile.getByRole('tab').allTextContents()).toEqual(['User Info', 'Mutual Servers', 'Mutual Friends']);
    expect(await profile.locator('.role-chip').allTextContents()).toEqual(['Admin']);
    expect(await profile.getByRole('textbox', { name: 'Private note' }).inputValue()).toBe('Runs the night shift');
    await profile.getByRole('tab', { name: 'Mutual Servers' }).click();
    await expect.poll(() => profile.locator('.profile-list-item strong').allTextContents()).toContain('Deep Circuit');
    await profile.getByRole('button', { name: 'Close profile' }).click();
    await profile.waitFor({ state: 'detached' });
  });

  it('lets demo give jonas the Crew role, which jonas sees live', async () => {
    const page = demo.page;
    await memberRow(page, 'jonas').click({ button: 'right' });
    await menu(page).getByRole('menuitem', { name: 'Manage roles' }).click();
    const roles = page.getByRole('menu', { name: 'Manage roles' });
    await roles.getByRole('menuitemcheckbox', { name: /Crew/ }).click();
    await expect.poll(() => roles.getByRole('menuitemcheckbox', { name: /Crew/ }).getAttribute('aria-checked')).toBe('true');
    await page.keyboard.press('Escape');
    await expect.poll(() => groupOf(page, 'jonas')).toBe('Crew — 3');
    await expect.poll(() => groupOf(jonas.page, 'jonas'), { timeout: 10_000 }).toBe('Crew — 3');
  });

  it('lets mert (Moderator) time out jonas (Crew) but offers no time-out for ayla (Admin); jonas cannot write', async () => {
    const mert = await openSignedIn(chromium.browser, site.origin, service.origin, 'mert');
    try {
      await openChannel(mert.page, 'Deep Circuit', 'general');
      const page = mert.page;
      await memberRow(page, 'ayla').click({ button: 'right' });
      await menu(page).waitFor();
      expect(await menu(page).getByRole('menuitem', { name: 'Send message' }).count()).toBe(1);
      expect(await menu(page).getByText('Apply timeout').count()).toBe(0);
      expect(await menu(page).getByText('Remove from server').count()).toBe(0);
      await page.keyboard.press('Escape');
      await menu(page).waitFor({ state: 'detached' });

      await memberRow(page, 'jonas').click({ button: 'right' });
      await menu(page).getByRole('menuitem', { name: 'Apply timeout' }).click();
      const dialog = page.getByRole('dialog', { name: 'Apply timeout' });
      await dialog.getByLabel('Duration').selectOption('custom');
      await dialog.getByLabel('Custom end time').fill('2020-01-01T10:00');
      await dialog.getByRole('button', { name: 'Apply timeout' }).click();
      await dialog.getByText('Choose a valid timeout duration.').waitFor();
      await dialog.getByLabel('Duration').selectOption('30');
      await dialog.getByLabel('Reason').fill('cool down');
      await dialog.getByRole('button', { name: 'Apply timeout' }).click();
      await dialog.waitFor({ state: 'detached' });
      await toast(page, 'Timeout was applied to Jonas Berg').waitFor();

      const composer = jonas.page.locator('.composer textarea');
      await expect
        .poll(() => composer.getAttribute('placeholder'), { timeout: 10_000 })
        .toBe('Your ability to send messages is restricted.');
      expect(await composer.isDisabled()).toBe(true);

      // The entry turns into clearing the time-out, and clearing gives jonas his composer back.
      await memberRow(page, 'jonas').click({ button: 'right' });
      await menu(page).getByRole('menuitemcheckbox', { name: 'Clear timeout' }).click();
      await toast(page, 'Timeout was cleared for Jonas Berg').waitFor();
      await expect.poll(() => composer.isDisabled(), { timeout: 10_000 }).toBe(false);
    } finally {
      await mert.close();
    }
  });

  it('moves jonas from the Lounge to another voice room', async () => {
    const page = demo.page;
    await memberRow(page, 'jonas').click({ button: 'right' });
    await menu(page).getByRole('menuitem', { name: 'Move to voice channel' }).click();
    const dialog = page.getByRole('dialog', { name: 'Move to voice channel' });
    const target = dialog.getByLabel('Voice channel');
    await expect.poll(() => target.locator('option').allTextContents()).toEqual(['Gaming']);
    await dialog.getByRole('button', { name: 'Move' }).click();
    await dialog.waitFor({ state: 'detached' });
    const rooms = (await (await api(demo, 'GET', `/servers/${deepId}/voice-state`)).json()) as {
      channelId: string;
      participants: { userId: string }[];
    }[];
    expect(rooms.find((room) => room.participants.some((entry) => entry.userId === ids.jonas))?.channelId).toBe(ids.gaming);
  });

  it('kicks jonas: Deep Circuit leaves his dock live', async () => {
    const page = demo.page;
    const dock = jonas.page.locator('.dock-server[aria-label="Deep Circuit"]');
    expect(await dock.count()).toBe(1);
    await memberRow(page, 'jonas').click({ button: 'right' });
    await menu(page).getByRole('menuitem', { name: 'Remove from server' }).click();
    const dialog = page.getByRole('dialog', { name: 'Remove from server' });
    await dialog.getByRole('button', { name: 'Remove from server' }).click();
    await dialog.waitFor({ state: 'detached' });
    await toast(page, 'Jonas Berg was removed from the server').waitFor();
    await dock.waitFor({ state: 'detached', timeout: 10_000 });
    await memberRow(page, 'jonas').waitFor({ state: 'detached' });
  });
});
