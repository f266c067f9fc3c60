import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { poll } from '../scenarios/driver';
import { sel, signIn, text } from '../scenarios/loginScenarios';
import { dockEntries, expectDemoWorkspace, ws } from '../scenarios/workspaceScenarios';
import { ensureWebBuild } from '../support/buildWeb';
import { screenshotDir, webDist } from '../support/paths';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { launchBrowserApp, startChromium, type BrowserAppDriver, type BrowserSession } from './launchBrowserApp';
import { controlRealtime, type RealtimeLink } from './realtimeLink';

// The workspace of the built front end in Chromium against the local service's demo world: boot, dock,
// channel navigation, unread marks, delete and leave, invites and the connection banner.

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
});

afterAll(async () => {
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

const control = <T>(method: string, path: string, body?: unknown): Promise<T> => service.control<T>(method, path, body);

const launch = (prepare?: Parameters<typeof launchBrowserApp>[3], size?: { width: number; height: number }) =>
  launchBrowserApp(chromium.browser, site.origin, { serviceOrigin: service.origin, ...size }, prepare);

const row = (page: Page, name: string): Locator =>
  page.locator(ws.channelRow, { has: page.locator('.channel-name', { hasText: new RegExp(`^${name}$`) }) });
const dockButton = (page: Page, name: string) => page.locator(`${ws.dockServer}[aria-label="${name}"]`);
const toastWith = (page: Page, message: string) => page.locator(ws.toast, { hasText: message });
const homeCount = async (page: Page) => Number((await page.locator(ws.homeBadge).textContent()) ?? '0');

describe('the demo workspace in Chromium', () => {
  let app: BrowserAppDriver;
  let page: Page;

  beforeAll(async () => {
    app = await launch();
    page = app.page;
    await signIn(app);
  }, 60_000);

  afterAll(() => app?.close());

  it('boots into Deep Circuit on its first text channel, with three servers in the dock', async () => {
    await expectDemoWorkspace(app);
    await app.waitFor(ws.channelHeader, { text: 'welcome', timeoutMs: 20_000 });
    await page.locator('.channel-view .message-row').first().waitFor();
    expect(await dockButton(page, 'Deep Circuit').getAttribute('aria-current')).toBe('page');
    expect(await homeCount(page)).toBeGreaterThan(12);
  });

  it('switches servers and channels', async () => {
    await dockButton(page, 'Night Owls').click();
    await app.waitFor(ws.serverName, { text: 'Night Owls' });
    await app.waitFor(ws.activeChannel, { text: 'late-night-chat' });
    await app.waitFor(ws.channelHeader, { text: 'late-night-chat' });
    await row(page, 'music').click();
    await app.waitFor(ws.channelHeader, { text: 'music' });
    expect(await row(page, 'music').getAttribute('aria-current')).toBe('true');
    // Keyboard: a category row folds its channels away with Enter.
    await page.locator('.category-row', { hasText: 'Text' }).focus();
    await page.keyboard.press('Enter');
    await row(page, 'music').waitFor({ state: 'detached' });
    await page.keyboard.press(' ');
    await row(page, 'music').waitFor();
    await dockButton(page, 'Deep Circuit').click();
    await app.waitFor(ws.serverName, { text: 'Deep Circuit' });
    await app.waitFor(ws.activeChannel, { text: 'welcome' });
  });

  it('clears the unread mark and the mention badge of a channel when it is opened', async () => {
    const general = row(page, 'general');
    await poll('#general unread', async () => ((await general.getAttribute('class'))?.includes('is-unread') ? true : undefined));
    expect(await general.locator('.count-badge').textContent()).toMatch(/^[1-9]\d*$/);
    const before = await homeCount(page);
    await general.click();
    await app.waitFor(ws.channelHeader, { text: 'general' });
    expect(await general.getAttribute('class')).not.toContain('is-unread');
    expect(await general.locator('.count-badge').count()).toBe(0);
    await poll('the home badge to drop by the channel', async () => ((await homeCount(page)) <= before - 12 ? true : undefined));
    // The other unread channel keeps its mark.
    expect(await row(page, 'off-topic').getAttribute('class')).toContain('is-unread');
  });

  it('keeps Delete disabled until the server name is typed exactly, and Escape cancels', async () => {
    await dockButton(page, 'Deep Circuit').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Deep Circuit' });
    await menu.waitFor();
    const box = await menu.boundingBox();
    const viewport = page.viewportSize()!;
    expect(box!.x + box!.width).toBeLessThanOrEqual(viewport.width);
    expect(box!.y + box!.height).toBeLessThanOrEqual(viewport.height);
    await menu.getByRole('menuitem', { name: 'Delete server' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete confirmation' });
    const confirm = dialog.getByRole('button', { name: 'Delete server' });
    const field = dialog.getByLabel('Confirmation text');
    for (const typed of ['', 'deep circuit', 'Deep  Circuit', 'Deep Circui']) {
      await field.fill(typed);
      expect(await confirm.isDisabled()).toBe(true);
    }
    await field.fill('  Deep Circuit ');
    expect(await confirm.isDisabled()).toBe(false);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect((await dockEntries(app)).map((entry) => entry.name)).toContain('Deep Circuit');
  });

  it('leaves a server from the dock', async () => {
    await dockButton(page, 'Studio Nine').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Leave server' }).click();
    const dialog = page.getByRole('dialog', { name: 'Leave confirmation' });
    await dialog.getByRole('button', { name: 'Leave server' }).click();
    await toastWith(page, 'You left the server').waitFor();
    await dialog.waitFor({ state: 'detached' });
    expect((await dockEntries(app)).map((entry) => entry.name)).toEqual(['Deep Circuit', 'Night Owls']);
  });

  it('opens a server whose invite it already holds, with the info toast', async () => {
    await page.goto(`${site.origin}/?invite=nightowls`);
    await app.waitFor(ws.serverName, { text: 'Night Owls', timeoutMs: 20_000 });
    await toastWith(page, 'You were already in this server, so it opened directly').waitFor();
    expect(new URL(page.url()).search).toBe('');
    expect((await dockEntries(app)).map((entry) => entry.name)).toEqual(['Deep Circuit', 'Night Owls']);
  });

  it('fits the window from 1280x800 down to 900x600 in both languages', async () => {
    for (const locale of ['en', 'tr'] as const) {
      await page.evaluate((value) => {
        const stored = JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{"state":{},"version":0}');
        stored.state = { ...stored.state, localePreference: value };
        localStorage.setItem('vesmaro-settings', JSON.stringify(stored));
      }, locale);
      for (const size of [
        { width: 1280, height: 800 },
        { width: 1100, height: 760 },
        { width: 900, height: 600 },
      ]) {
        await page.setViewportSize(size);
        await page.reload();
        await app.waitFor(ws.activeChannel, { timeoutMs: 20_000 });
        await app.waitFor(ws.serverName, { text: 'Deep Circuit' });
        await page.screenshot({ path: join(screenshotDir, `workspace-${locale}-${size.width}x${size.height}.png`) });
        const problems = await page.evaluate(() => {
          const out: string[] = [];
          if (document.documentElement.scrollWidth > window.innerWidth) out.push('page scrolls sideways');
          for (const cell of document.querySelectorAll('.rail-cell')) {
            const outer = cell.getBoundingClientRect();
            if (outer.bottom > window.innerHeight + 1) out.push('rail below the window');
            for (const el of cell.querySelectorAll('button, .profile-card-name')) {
              const r = el.getBoundingClientRect();
              if (r.width === 0) continue;
              if (r.right > outer.right + 1 || r.left < outer.left - 1) out.push('outside its cell: ' + el.textContent);
              if (el.scrollWidth > el.clientWidth + 1 && !el.closest('.server-dock')) out.push('cut: ' + el.textContent);
            }
          }
          return out;
        });
        expect(problems, `${locale} ${size.width}x${size.height}`).toEqual([]);
      }
    }
    expect(await page.locator(sel.signOut).textContent()).toBe('Çıkış yap');
    expect(await page.locator('.channel-toolbar-title').first().textContent()).toBe(text('tr', 'channelSidebar.toolbar.channels'));
  });
});

describe('invites and the empty workspace in Chromium', () => {
  it('mert, not a member, is asked about an invite link (signed out, then signed in) and joins Night Owls only by Join', async () => {
    const app = await launch();
    try {
      await app.goto('/?invite=nightowls');
      await app.waitFor('.login-invite-notice', { text: text('en', 'app.deepLink.invitePending') });
      await signIn(app, 'mert');
      const proposal = app.page.getByRole('dialog', { name: 'Join Night Owls?' });
      await proposal.waitFor();
      // Server, size and state are shown; focus starts on Cancel; nothing is joined yet.
      expect(await proposal.locator('.invite-card-meta').textContent()).toMatch(/^\d+ members · Permanent invite$/);
      expect(await app.page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
      const joins = async () => (await control<Array<{ path: string }>>('GET', 'requests')).filter((r) => r.path.endsWith('/join')).length;
      expect(await joins()).toBe(0);
      await proposal.getByRole('button', { name: 'Cancel' }).click();
      await proposal.waitFor({ state: 'detached' });
      expect((await dockEntries(app)).map((entry) => entry.name)).not.toContain('Night Owls');

      // Signed in, a link that is not an invite code ("..") sends nothing; a real one asks again.
      await control('DELETE', 'requests');
      await app.goto('/?invite=..');
      await app.waitFor(ws.serverName, { timeoutMs: 20_000 });
      await app.goto('/?invite=nightowls');
      await proposal.waitFor();
      const sent = (await control<Array<{ path: string }>>('GET', 'requests')).map((r) => r.path);
      expect(sent.filter((path) => path === '/api/' || path === '/api' || path.includes('/..'))).toEqual([]);
      expect(await joins()).toBe(0);
      await proposal.getByRole('button', { name: 'Join' }).click();
      await app.waitFor(ws.serverName, { text: 'Night Owls', timeoutMs: 20_000 });
      await app.waitFor(ws.activeChannel, { text: 'late-night-chat' });
      await toastWith(app.page, 'Invite accepted').waitFor();
      const dock = (await dockEntries(app)).map((entry) => entry.name);
      expect(dock).toHaveLength(3);
      expect(dock.at(-1)).toBe('Night Owls');
    } finally {
      await app.close();
    }
  }, 60_000);

  it('without servers shows the empty state, whose Add server opens the create-or-join dialog', async () => {
    await control('POST', 'users', { username: 'newcomer', password: 'newcomer-pass' });
    const app = await launch();
    try {
      await signIn(app, 'newcomer', 'newcomer-pass');
      await app.waitFor('.empty-state h2', { text: text('en', 'empty.title'), timeoutMs: 20_000 });
      await app.waitFor('.workspace-placeholder h2', { text: text('en', 'app.page.memberPlaceholder.title') });
      await app.page.locator('.empty-state-add').click();
      const dialog = app.page.getByRole('dialog', { name: text('en', 'createServer.modal.createTitle') });
      await dialog.getByLabel(text('en', 'createServer.modal.nameLabel')).fill('First Light');
      await dialog.getByRole('button', { name: text('en', 'createServer.modal.createSubmit') }).click();
      await dialog.waitFor({ state: 'detached' });
      await dockButton(app.page, 'First Light').waitFor();
    } finally {
      await app.close();
    }
  }, 60_000);
});

describe('the connection banner in Chromium', () => {
  it('appears while the hub is away and Reconnect brings it back', async () => {
    let link: RealtimeLink | undefined;
    await control('DELETE', 'hub/invocations');
    const app = await launch(async (context) => {
      link = await controlRealtime(context);
    });
    try {
      await signIn(app, 'ayla');
      await app.waitFor(ws.activeChannel, { timeoutMs: 20_000 });
      const connected = async () => (await control<{ count: number }>('GET', 'hub/connections')).count === 1;
      await poll('the hub connection', async () => ((await connected()) && link!.open === 1 ? true : undefined));
      // Cut only once the start has joined its groups (the channel group is the last one joined).
      await poll('the channel group', async () =>
        (await control<unknown[]>('GET', 'hub/invocations?target=JoinChannel')).length > 0 ? true : undefined,
      );
      await poll('a measured latency', async () =>
        (await app.page.locator('.hub-badge').getAttribute('aria-label'))?.endsWith(' ms') ? true : undefined,
      );
      expect(await app.page.locator(ws.banner).count()).toBe(0);

      // The socket is cut: the client retries by itself and the banner says so.
      await link!.cut();
      await app.waitFor(ws.banner, { text: undefined });
      expect(await app.page.locator(ws.banner).textContent()).toContain(text('en', 'connection.reconnectingTitle'));
      link!.restore();
      await app.waitFor(ws.banner, { gone: true, timeoutMs: 20_000 });

      // The service closes the connection for good: lost, until Reconnect.
      await control('POST', 'hub/drop', { username: 'ayla', allowReconnect: false });
      await app.waitFor(`${ws.banner} strong`, { text: text('en', 'connection.disconnectedTitle') });
      expect(await app.page.locator('.hub-badge.is-offline').count()).toBe(1);
      await app.page.getByRole('button', { name: text('en', 'connection.reconnect') }).click();
      await app.waitFor(ws.banner, { gone: true, timeoutMs: 20_000 });
      await poll('one hub connection', async () => ((await connected()) ? true : undefined));
    } finally {
      await app.close();
    }
  }, 60_000);
});
