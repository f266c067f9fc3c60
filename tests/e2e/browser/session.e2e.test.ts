import { afterEach, describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { DEMO, sel } from '../scenarios/loginScenarios';
import {
  acceptSwitch,
  sel as handoffSel,
  declineSwitch,
  expectSwitchDialog,
  handoffCode,
  signInAs,
  storedSession,
} from '../scenarios/handoffScenarios';
import type { AppDriver } from '../scenarios/driver';
import { launchBrowserApp } from './launchBrowserApp';
import { useAppHarness } from './appHarness';

const rig = useAppHarness();

const control = (path: string, method = 'POST', body?: unknown) =>
  fetch(`${rig.service.origin}/__control/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });

describe('two tabs of one browser share the session', () => {
  let context: BrowserContext | undefined;
  afterEach(async () => {
    await context?.close();
    context = undefined;
    await control('delays', 'DELETE');
  });

  /** One browser profile (shared local storage) with two tabs of the app; `withoutLocks` hides Web Locks. */
  async function twoTabs(withoutLocks: boolean): Promise<[Page, Page]> {
    context = await rig.chromium.browser.newContext({ locale: 'en-US' });
    await context.addInitScript(
      ([serviceOrigin, webOrigin, hideLocks]) => {
        (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { serviceOrigin, webOrigin };
        if (hideLocks) Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
      },
      [rig.service.origin, rig.site.origin, withoutLocks] as const,
    );
    const first = await context.newPage();
    first.setDefaultTimeout(15_000);
    await first.goto(rig.site.origin + '/');
    await first.fill(sel.identifier, DEMO.identifier);
    await first.fill(sel.password, DEMO.password);
    await first.click(sel.submit);
    await first.waitForSelector(sel.workspace);
    const second = await context.newPage();
    second.setDefaultTimeout(15_000);
    await second.goto(rig.site.origin + '/');
    await second.waitForSelector(sel.workspace);
    return [first, second];
  }

  for (const withoutLocks of [false, true]) {
    it(`renew once when both meet an expired token at the same time (${withoutLocks ? 'storage events' : 'Web Locks'})`, async () => {
      const tabs = await twoTabs(withoutLocks);
      const before = await tabs[0].evaluate(() => localStorage.getItem('refreshToken'));
      await control('requests', 'DELETE');
      // Every access token stops working; the refresh answers slowly, so both tabs meet the 401 while it runs.
      await control('tokens/expire', 'POST', {});
      await control('delays', 'POST', { path: '/api/auth/refresh', ms: 1000 });

      await Promise.all(tabs.map((tab) => tab.reload()));

      for (const tab of tabs) {
        await tab.waitForSelector(sel.workspace);
        expect(await tab.locator(sel.loginStage).count()).toBe(0);
      }
      const stored = await tabs[1].evaluate(() => ({
        access: localStorage.getItem('accessToken'),
        refresh: localStorage.getItem('refreshToken'),
      }));
      expect(stored.refresh).toBeTruthy();
      expect(stored.refresh).not.toBe(before);
      const refreshes = (await (await control('requests?path=/api/auth/refresh', 'GET')).json()) as { status: number }[];
      const renewed = refreshes.filter((r) => r.status === 200);
      expect(renewed).toHaveLength(1);
      // A tab may still send the spent token (without Web Locks, or before the other tab's tokens reached its
      // storage); it adopts the stored ones instead of ending the session. A page that met the expired token
      // just before the reload may have started a refresh the reload cut off (no answer, status 0).
      const answered = refreshes.filter((r) => r.status !== 0);
      expect(answered.length).toBeLessThanOrEqual(2);
      // The tokens both tabs now use are the stored ones, and the service takes them.
      const me = await fetch(`${rig.service.origin}/api/users/me`, { headers: { Authorization: `Bearer ${stored.access}` } });
      expect(me.status).toBe(200);
    });
  }

  it('a tab follows another tab that signs out', async () => {
    const [first, second] = await twoTabs(false);
    await first.click(sel.signOut);
    await first.waitForSelector(sel.identifier);
    await second.waitForSelector(sel.identifier);
    expect(await second.locator(sel.workspace).count()).toBe(0);
  });
});

describe('a hand-off code in the start address', () => {
  let app: AppDriver | undefined;
  afterEach(async () => {
    await app?.close();
    app = undefined;
  });
  const open = async () => (app = await launchBrowserApp(rig.chromium.browser, rig.site.origin, { serviceOrigin: rig.service.origin }));

  it('signed out, asks "Sign in as {name}?": cancelling stores nothing and ends that session, accepting signs in', async () => {
    const page = await open();
    await page.waitFor(sel.identifier);
    await page.goto(`/?code=${await handoffCode(rig.service.origin, 'ayla')}`);
    await page.waitFor(handoffSel.switchDialog);
    expect(await page.text(handoffSel.switchDialog)).toContain('Sign in as Ayla Kaya?');
    expect(await page.evaluate<string>('return location.search;')).toBe('');
    expect(await storedSession(page)).toEqual({ accessToken: null, username: null });
    await control('requests', 'DELETE');
    await page.click(handoffSel.switchDecline);
    await page.waitFor(handoffSel.switchDialog, { gone: true });
    await page.waitFor(sel.identifier);
    expect(await storedSession(page)).toEqual({ accessToken: null, username: null });
    // The session the link was exchanged for is ended on the service.
    const revokes = async () => (await (await control('requests?path=/api/auth/revoke', 'GET')).json()) as { status: number }[];
    await expect.poll(async () => (await revokes()).map((r) => r.status)).toEqual([204]);

    await page.goto(`/?code=${await handoffCode(rig.service.origin, 'ayla')}`);
    await page.waitFor(handoffSel.switchDialog);
    await page.click(handoffSel.switchConfirm);
    await page.waitFor(handoffSel.handle, { text: '@ayla' });
    expect((await storedSession(page)).username).toBe('ayla');
  });

  it('sign-out ends the session on the service: the old refresh and access tokens are refused', async () => {
    const page = await open();
    await signInAs(page, 'demo');
    const tokens = await page.evaluate<{ access: string; refresh: string }>(
      `return { access: localStorage.getItem('accessToken'), refresh: localStorage.getItem('refreshToken') };`,
    );
    const me = () => fetch(`${rig.service.origin}/api/users/me`, { headers: { Authorization: `Bearer ${tokens.access}` } });
    expect((await me()).status).toBe(200);
    await page.click(sel.signOut);
    await page.waitFor(sel.identifier);
    const refresh = await fetch(`${rig.service.origin}/api/auth/refresh`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: tokens.refresh }),
    });
    expect(refresh.status).toBe(401);
    expect((await me()).status).toBe(401);
  });

  it('takes new tokens silently for the account in use', async () => {
    const page = await open();
    await signInAs(page, 'demo');
    const before = await storedSession(page);
    await page.goto(`/?code=${await handoffCode(rig.service.origin, 'demo')}`);
    await page.waitFor(handoffSel.handle, { text: '@demo' });
    const after = await storedSession(page);
    expect(after.username).toBe('demo');
    expect(after.accessToken).not.toBe(before.accessToken);
    expect(await page.evaluate<boolean>(`return !!document.querySelector('.account-switch-dialog');`)).toBe(false);
  });

  it('asks before switching to another account: declining keeps it, switching signs out first', async () => {
    const page = await open();
    await signInAs(page, 'demo');
    const before = await storedSession(page);

    await page.goto(`/?code=${await handoffCode(rig.service.origin, 'ayla')}`);
    await expectSwitchDialog(page, ['Demo Pilot', 'demo'], ['Ayla Kaya', 'ayla']);
    expect(await storedSession(page)).toEqual(before);
    await declineSwitch(page, before);

    await page.goto(`/?code=${await handoffCode(rig.service.origin, 'ayla')}`);
    await expectSwitchDialog(page, ['Demo Pilot', 'demo'], ['Ayla Kaya', 'ayla']);
    await acceptSwitch(page, 'ayla');
    expect(await page.text('.profile-card-name')).toBe('Ayla Kaya');
  });
});
