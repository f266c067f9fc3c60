import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { poll } from '../scenarios/driver';
import { signIn } from '../scenarios/loginScenarios';
import { treeRows, ws } from '../scenarios/workspaceScenarios';
import { useAppHarness } from './appHarness';
import { launchBrowserApp, type BrowserAppDriver } from './launchBrowserApp';

// Server administration in Chromium against the local service: creating and joining servers, the server
// settings (general, invites, roles, emojis, bans and logs), and arranging channels with their rules.

const harness = useAppHarness();

const control = <T>(method: string, path: string, body?: unknown): Promise<T> => harness.service.control<T>(method, path, body);

/** A REST call of the service as a demo user, for what other parts of the app do (bans, reactions). */
async function rest(username: string, method: string, path: string, body?: unknown): Promise<Response> {
  const { accessToken } = await control<{ accessToken: string }>('POST', 'sessions', { username });
  return fetch(`${harness.service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

// A 1×1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
// The service checks an upload's first bytes against its type, so the animated emoji is a real (1×1) GIF.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

const launchAs = async (username: string): Promise<BrowserAppDriver> => {
  const app = await launchBrowserApp(harness.chromium.browser, harness.site.origin, { serviceOrigin: harness.service.origin });
  await signIn(app, username, 'vesmaro-demo');
  await app.waitFor(ws.activeChannel, { timeoutMs: 20_000 });
  app.page.on('dialog', (dialog) => void dialog.accept());
  app.page.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') console.log(`[${username}]`, message.text());
  });
  return app;
};

const dockButton = (page: Page, name: string) => page.locator(`${ws.dockServer}[aria-label="${name}"]`);
const row = (page: Page, name: string): Locator =>
  page.locator(ws.channelRow, { has: page.locator('.channel-name', { hasText: new RegExp(`^${name}$`) }) });
const toastWith = (page: Page, message: string) => page.locator(ws.toast, { hasText: message });
const settingsDialog = (page: Page) => page.locator('.server-settings-dialog');

async function openSettings(page: Page, serverName: string, tab: string): Promise<Locator> {
  await dockButton(page, serverName).click({ button: 'right' });
  await page.getByRole('menu', { name: serverName }).getByRole('menuitem', { name: 'Server settings' }).click();
  const dialog = settingsDialog(page);
  await dialog.waitFor();
  await dialog.getByRole('tab', { name: tab }).click();
  return dialog;
}

async function closeSettings(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Close server settings' }).click();
  await settingsDialog(page).waitFor({ state: 'detached' });
}

/** Drags with the main button from one element to a point of another, through the 6 px threshold. */
async function drag(page: Page, from: Locator, to: Locator, at: 'top' | 'middle' | 'bottom'): Promise<void> {
  await from.scrollIntoViewIfNeeded();
  const start = (await from.boundingBox())!;
  const end = (await to.boundingBox())!;
  const y = at === 'top' ? end.y + 2 : at === 'middle' ? end.y + end.height / 2 : end.y + end.height - 2;
  await page.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
  await page.mouse.down();
  await page.mouse.move(start.x + start.width / 2, start.y + start.height / 2 + 8, { steps: 2 });
  await page.mouse.move(end.x + end.width / 2, y, { steps: 6 });
  await page.mouse.up();
}

describe('server administration in Chromium', () => {
  let demo: BrowserAppDriver;
  let jonas: BrowserAppDriver;
  let inviteCode = '';

  beforeAll(async () => {
    demo = await launchAs('demo');
    jonas = await launchAs('jonas');
  }, 90_000);

  afterAll(() => Promise.all([demo?.close(), jonas?.close()]));

  // A step that failed with a dialog open leaves it closed for the next one.
  afterEach(async () => {
    while ((await demo.page.locator('[role="dialog"]').count()) > 0) await demo.page.keyboard.press('Escape');
  });

  it('shows a member without rights none of the administration entries', async () => {
    const page = jonas.page;
    await dockButton(page, 'Deep Circuit').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Deep Circuit' });
    await menu.waitFor();
    expect(await menu.getByRole('menuitem', { name: 'Server settings' }).count()).toBe(0);
    await page.keyboard.press('Escape');
    await page.locator('.server-menu-trigger').click();
    const serverMenu = page.getByRole('menu', { name: 'Deep Circuit menu' });
    await serverMenu.waitFor();
    for (const name of ['Server settings', 'Create channel', 'Create category']) {
      expect(await serverMenu.getByRole('menuitem', { name }).count(), name).toBe(0);
    }
    await page.keyboard.press('Escape');
    expect(await page.getByRole('button', { name: 'Add channel' }).count()).toBe(0);
    await row(page, 'general').click({ button: 'right' });
    expect(await page.getByRole('menuitem', { name: 'Permissions' }).count()).toBe(0);
    expect(await page.getByRole('menu').count()).toBe(0);
  });

  it('creates a server that appears in the dock with #general and Lounge', async () => {
    const page = demo.page;
    await page.getByRole('button', { name: 'Add server' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create a server' });
    await dialog.getByLabel('Server name').fill('  Orbit Lab  ');
    await dialog.getByRole('button', { name: 'Create server' }).click();
    await dialog.waitFor({ state: 'detached' });
    await dockButton(page, 'Orbit Lab').click();
    await demo.waitFor(ws.serverName, { text: 'Orbit Lab' });
    await row(page, 'general').waitFor();
    await row(page, 'Lounge').waitFor();
  });

  it('creates an invite with one use: jonas joins with it, the second join fails as used up', async () => {
    const dialog = await openSettings(demo.page, 'Orbit Lab', 'Invites');
    await dialog.getByLabel('Maximum uses').selectOption('1');
    await dialog.getByRole('button', { name: 'Create 24-hour invite' }).click();
    await toastWith(demo.page, '24-hour invite link created').waitFor();
    const entry = dialog.locator('.invite-entry').first();
    await entry.getByText('Uses: 0 / 1').waitFor();
    inviteCode = (await entry.getAttribute('data-invite-code'))!;
    const link = await dialog.locator('.invite-latest .invite-link').textContent();
    expect(link).toBe(`${harness.site.origin}/en/invite/${inviteCode}`);
    await closeSettings(demo.page);

    const join = async (app: BrowserAppDriver, input: string) => {
      await app.page.getByRole('button', { name: 'Add server' }).click();
      const modal = app.page.locator('.create-join-dialog');
      await modal.getByRole('tab', { name: 'Join' }).click();
      await modal.getByLabel('Invite code').fill(input);
      await modal.getByRole('button', { name: 'Join server' }).click();
      return modal;
    };
    await (await join(jonas, `vesmaro://invite/${inviteCode}`)).waitFor({ state: 'detached' });
    // jonas opens the joined server, so its changes reach him live.
    await dockButton(jonas.page, 'Orbit Lab').click();
    await jonas.waitFor(ws.serverName, { text: 'Orbit Lab' });

    const kerem = await launchAs('kerem');
    try {
      const modal = await join(kerem, inviteCode);
      await modal.getByText('This invite can no longer be used.').waitFor();
      expect(await dockButton(kerem.page, 'Orbit Lab').count()).toBe(0);
    } finally {
      await kerem.close();
    }
  }, 60_000);

  it('renames the server and changes its icon; the member sees both live, bad files are refused before upload', async () => {
    const page = demo.page;
    const uploads: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('upload-session')) uploads.push(request.url());
    });
    const dialog = await openSettings(page, 'Orbit Lab', 'General');
    await dialog
      .locator('input[data-picker="icon"]')
      .setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    await toastWith(page, 'This file is not an image of an accepted type.').waitFor();
    // 30 MB made inside the page: handing that much over the browser protocol is slow.
    await dialog.locator('input[data-picker="background"]').evaluate((input: HTMLInputElement) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(30 * 1024 * 1024)], 'huge.png', { type: 'image/png' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await toastWith(page, 'The file is larger than 25 MB.').waitFor();
    expect(uploads).toEqual([]);

    await dialog.locator('input[data-picker="icon"]').setInputFiles({ name: 'orbit.png', mimeType: 'image/png', buffer: PNG });
    await toastWith(page, 'Server avatar updated').waitFor();
    expect(uploads).toHaveLength(1);
    await dialog.getByRole('button', { name: 'Change avatar' }).waitFor();
    await dialog.getByLabel('Server name').fill('Orbit Station');
    await dialog.getByRole('button', { name: 'Save changes' }).click();
    await toastWith(page, 'Server settings updated').waitFor();
    await settingsDialog(page).waitFor({ state: 'detached' });

    await jonas.waitFor(ws.serverName, { text: 'Orbit Station' });
    await dockButton(jonas.page, 'Orbit Station').waitFor();
    await poll('the icon at jonas', async () =>
      (await dockButton(jonas.page, 'Orbit Station').locator('img').count()) > 0 ? true : undefined,
    );
  }, 60_000);

  it('makes a fresh invite per mode in the invite dialog, edits a channel and deletes a category', async () => {
    const page = demo.page;
    await dockButton(page, 'Orbit Station').click();
    await demo.waitFor(ws.serverName, { text: 'Orbit Station' });
    const orbit = (await control<{ servers: { id: string; name: string }[] }>('GET', 'world')).servers.find(
      (server) => server.name === 'Orbit Station',
    )!;
    await control('DELETE', 'requests');

    await page.locator('.server-menu-trigger').click();
    await page.getByRole('menuitem', { name: 'Create invite' }).click();
    const invite = page.locator('.invite-dialog');
    await invite.locator('.admin-chip', { hasText: '24 hours' }).waitFor();
    const permanent = invite.getByRole('switch', { name: /Permanent invite/ });
    await permanent.check();
    await invite.getByText('This link will stay active permanently.').waitFor();
    await permanent.uncheck();
    await invite.locator('.admin-chip', { hasText: '24 hours' }).waitFor();
    const made = await control<unknown[]>('GET', `requests?path=/api/servers/${orbit.id}/invites&method=POST`);
    expect(made).toHaveLength(3);
    const code = await invite.locator('.invite-code').textContent();
    expect(await invite.locator('.invite-link').textContent()).toBe(`${harness.site.origin}/en/invite/${code}`);
    await invite.getByRole('button', { name: 'Close window' }).click();
    await invite.waitFor({ state: 'detached' });

    await row(page, 'general').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    const edit = page.getByRole('dialog', { name: 'Settings' });
    await edit.getByLabel('Name').fill('lobby');
    await edit.getByLabel('Short description').fill('x'.repeat(130));
    expect(await edit.getByLabel('Short description').inputValue()).toHaveLength(120);
    await edit.getByRole('button', { name: 'Save' }).click();
    await edit.waitFor({ state: 'detached' });
    await row(page, 'lobby').waitFor();
    await row(jonas.page, 'lobby').waitFor();

    await page.locator('.category-row', { hasText: 'Voice channels' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    const remove = page.getByRole('dialog', { name: 'Delete confirmation' });
    await remove.getByText('When the category is deleted, its channels are kept and moved to the main list.').waitFor();
    await remove.getByRole('button', { name: 'Delete' }).click();
    await remove.waitFor({ state: 'detached' });
    await poll('Lounge at the top level', async () => {
      const rows = await treeRows(demo);
      return !rows.includes('[Voice channels]') && rows.includes('Lounge') ? rows : undefined;
    });
  }, 60_000);

  it('creates #build-log second in Chat, drags it to the top level, and denies Crew to write there', async () => {
    const page = demo.page;
    await dockButton(page, 'Deep Circuit').click();
    await demo.waitFor(ws.serverName, { text: 'Deep Circuit' });
    // The insert menu under #general (lower half) creates at the second place of Chat.
    const general = row(page, 'general');
    const box = (await general.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 2, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Create channel' }).click();
    const create = page.getByRole('dialog', { name: 'Create channel' });
    await create.getByText('Add a new channel inside "Chat".').waitFor();
    await create.getByLabel('Name').fill('build-log');
    await create.getByRole('button', { name: 'Create' }).click();
    await create.waitFor({ state: 'detached' });
    await poll('build-log second in Chat', async () => {
      const rows = await treeRows(demo);
      const chat = rows.indexOf('[Chat]');
      return rows[chat + 2] === 'build-log' ? rows : undefined;
    });

    // Dragged onto the top edge of Information: the first entry of the top level.
    await drag(page, row(page, 'build-log'), page.locator('.category-row', { hasText: 'Information' }), 'top');
    await poll('build-log at the top level', async () => ((await treeRows(demo))[0] === 'build-log' ? true : undefined));
    const layout = await control<{ path: string; method: string }[]>('GET', 'requests?path=/api/servers&method=PUT');
    expect(layout.some((request) => request.path.endsWith('/channels/layout'))).toBe(true);

    // Alt+Down takes it into Information by keyboard, Alt+Up back out.
    await row(page, 'build-log').focus();
    await page.keyboard.press('Alt+ArrowDown');
    await poll('build-log inside Information', async () =>
      (await treeRows(demo)).slice(0, 2).join() === '[Information],build-log' ? true : undefined,
    );
    await row(page, 'build-log').focus();
    await page.keyboard.press('Alt+ArrowUp');
    await poll('build-log back at the top', async () => ((await treeRows(demo))[0] === 'build-log' ? true : undefined));

    await row(page, 'build-log').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Permissions' }).click();
    const rules = page.getByRole('dialog', { name: 'Permissions' });
    await rules.getByLabel('Add rule for role').selectOption({ label: 'Crew' });
    await rules.getByRole('button', { name: 'Add' }).first().click();
    const crew = rules.locator('[data-rule-target="Crew"]');
    await crew.getByRole('group', { name: 'Deny' }).getByRole('button', { name: 'Send messages' }).click();
    expect(
      await crew.getByRole('group', { name: 'Deny' }).getByRole('button', { name: 'Send messages' }).getAttribute('aria-pressed'),
    ).toBe('true');
    await rules.getByRole('button', { name: 'Save permissions' }).click();
    await toastWith(page, 'Permissions updated').waitFor();
    await rules.waitFor({ state: 'detached' });

    const selin = await launchAs('selin');
    const ayla = await launchAs('ayla');
    try {
      const write = async (app: BrowserAppDriver, text: string) => {
        await row(app.page, 'build-log').click();
        await app.waitFor(ws.channelHeader, { text: 'build-log' });
        const box = app.page.locator('.composer textarea').first();
        await box.fill(text);
        await box.press('Enter');
      };
      await write(ayla, 'deploy finished');
      await ayla.page.locator('.channel-view .message-row', { hasText: 'deploy finished' }).waitFor();
      // Crew may read but not write: the composer says so and takes no text.
      await row(selin.page, 'build-log').click();
      await selin.waitFor(ws.channelHeader, { text: 'build-log' });
      await selin.page.locator('.channel-view .message-row', { hasText: 'deploy finished' }).waitFor();
      const locked = selin.page.locator('.composer textarea').first();
      await expect.poll(() => locked.isDisabled(), { timeout: 10_000 }).toBe(true);
      expect(await locked.getAttribute('placeholder')).toBe('You do not have permission to send messages in this channel.');
    } finally {
      await Promise.all([selin.close(), ayla.close()]);
    }
  }, 120_000);

  it('creates a role, moves it below Moderator, and deletes it', async () => {
    const page = demo.page;
    const dialog = await openSettings(page, 'Deep Circuit', 'Roles');
    const names = () => dialog.locator('.role-item .role-name').allTextContents();
    expect(await names()).toEqual(['Admin', 'Moderator', 'Crew', '@everyone']);
    await dialog.getByRole('button', { name: 'Create role' }).click();
    await toastWith(page, 'New role created').waitFor();
    await poll('the new role above @everyone', async () => ((await names()).length === 5 ? await names() : undefined));
    const created = (await names())[3];
    await dialog.getByLabel('Role name').fill('Scouts');
    await dialog.getByRole('button', { name: 'Save role' }).click();
    await toastWith(page, 'Role updated').waitFor();
    await poll('the renamed role', async () => ((await names())[3] === 'Scouts' ? true : undefined));
    expect(created).not.toBe('Scouts');

    // Dragged onto the top half of Crew: the slot below Moderator.
    await drag(page, dialog.locator('.role-item', { hasText: 'Scouts' }), dialog.locator('.role-item', { hasText: 'Crew' }), 'top');
    await toastWith(page, 'Role order updated').waitFor();
    await poll('Scouts below Moderator', async () =>
      (await names()).join() === 'Admin,Moderator,Scouts,Crew,@everyone' ? true : undefined,
    );
    // Alt+Down moves it back under Crew, Alt+Up above again.
    await dialog.locator('.role-item', { hasText: 'Scouts' }).focus();
    await page.keyboard.press('Alt+ArrowDown');
    await poll('Scouts below Crew', async () => ((await names()).join() === 'Admin,Moderator,Crew,Scouts,@everyone' ? true : undefined));

    await dialog.locator('.role-item', { hasText: 'Scouts' }).click();
    await dialog.getByRole('button', { name: 'Delete role' }).click();
    await toastWith(page, 'Role deleted').waitFor();
    await poll('Scouts gone', async () => ((await names()).join() === 'Admin,Moderator,Crew,@everyone' ? true : undefined));
    await closeSettings(page);
  }, 60_000);

  it('uploads a custom emoji (correcting its name) and it shows in a message', async () => {
    const page = demo.page;
    const dialog = await openSettings(page, 'Deep Circuit', 'Emojis');
    const name = dialog.getByLabel('Emoji name');
    await name.fill('x');
    await dialog.locator('input[data-picker="emoji"]').setInputFiles({ name: 'PARTY.GIF', mimeType: '', buffer: GIF });
    await dialog.getByRole('button', { name: 'Create emoji' }).click();
    await toastWith(page, 'Emoji names are 2 to 32 lower-case letters, digits or underscores.').waitFor();
    await name.fill('Party Time');
    expect(await name.inputValue()).toBe('party_time');
    await dialog.getByRole('button', { name: 'Create emoji' }).click();
    await toastWith(page, 'Emoji created').waitFor();
    const entry = dialog.locator('.emoji-entry[data-emoji-name="party_time"]');
    await entry.getByText('Animated').waitFor();
    await closeSettings(page);

    const deep = (
      await control<{ servers: { id: string; name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world')
    ).servers.find((server) => server.name === 'Deep Circuit')!;
    const emojis = (await (await rest('demo', 'GET', `/servers/${deep.id}/emojis`)).json()) as { id: string; name: string }[];
    const emoji = emojis.find((entry) => entry.name === 'party_time')!;
    await row(page, 'general').click();
    await demo.waitFor(ws.channelHeader, { text: 'general' });
    const box = page.locator('.composer textarea').first();
    await box.fill('launch day');
    await box.press('Enter');
    const message = page.locator('.channel-view .message-row', { hasText: 'launch day' }).last();
    await message.waitFor();
    const messageId = await message.getAttribute('data-message-id');
    const general = deep.channels.find((channel) => channel.name === 'general')!;
    const reacted = await rest('demo', 'PUT', `/channels/${general.id}/messages/${messageId}/reactions/me`, { customEmojiId: emoji.id });
    expect(reacted.status).toBe(200);
    await message.locator('img[alt="party_time"]').waitFor();
  }, 60_000);

  it('bans and unbans jonas and finds both in the moderation log', async () => {
    const world = await control<{ users: { id: string; username: string }[]; servers: { id: string; name: string }[] }>('GET', 'world');
    const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
    const jonasId = world.users.find((user) => user.username === 'jonas')!.id;
    expect(
      (await rest('demo', 'PUT', `/servers/${deep.id}/members/${jonasId}/ban`, { reason: 'spam', isActive: true })).status,
    ).toBeLessThan(300);

    const page = demo.page;
    const dialog = await openSettings(page, 'Deep Circuit', 'Bans');
    const ban = dialog.locator('.ban-entry[data-username="jonas"]');
    await ban.getByText('Status: Active').waitFor();
    await ban.getByText('Reason: spam').waitFor();
    await ban.getByRole('button', { name: 'Lift ban' }).click();
    await toastWith(page, 'Lifted ban for Jonas Berg').waitFor();
    await ban.getByText('Status: Lifted').waitFor();
    await ban.getByText('Archive').waitFor();

    await dialog.getByRole('tab', { name: 'Logs' }).click();
    const ban1 = dialog.locator('.log-entry[data-action="ban"]', { hasText: 'Demo Pilot -> Jonas Berg' });
    const lifted = dialog.locator('.log-entry[data-action="ban_lifted"]', { hasText: 'Demo Pilot -> Jonas Berg' });
    await ban1.getByText('Ban', { exact: true }).waitFor();
    await lifted.getByText('Ban lifted').waitFor();
    await closeSettings(page);
  }, 60_000);
});
