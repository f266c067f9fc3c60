// Signed-in people for scenarios that need more than one: each in its own browser context with the session
// of a demo user put in place before the app starts.
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';

export interface Person {
  username: string;
  token: string;
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

interface SessionAnswer {
  accessToken: string;
  refreshToken: string;
  user: Record<string, unknown>;
}

export interface OpenOptions {
  viewport?: { width: number; height: number };
  /** Runs on the person's context before the page opens (routes such as `controlRealtime`). */
  prepare?: (context: BrowserContext) => Promise<void>;
  /** More settings of the injected configuration (such as a small `openHistoryBound`). */
  config?: Record<string, unknown>;
  /** Grants the page the microphone (a browser started without the fake permission prompt asks per page). */
  microphone?: boolean;
}

/** Opens the app for a demo user, already signed in. */
export async function openSignedIn(
  browser: Browser,
  appOrigin: string,
  serviceOrigin: string,
  username: string,
  options: OpenOptions = {},
): Promise<Person> {
  const { viewport = { width: 1280, height: 800 }, prepare, config = {}, microphone = false } = options;
  const response = await fetch(`${serviceOrigin}/__control/sessions`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username }),
  });
  const session = (await response.json()) as SessionAnswer;
  const context = await browser.newContext({ locale: 'en-US', viewport });
  await context.addInitScript(
    ([origin, web, stored, more]) => {
      (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { ...more, serviceOrigin: origin, webOrigin: web };
      if (!sessionStorage.getItem('vesmaro.test.seeded')) {
        sessionStorage.setItem('vesmaro.test.seeded', '1');
        localStorage.setItem('accessToken', stored.accessToken);
        localStorage.setItem('refreshToken', stored.refreshToken);
        localStorage.setItem('user', JSON.stringify(stored.user));
      }
    },
    [serviceOrigin, appOrigin, session, config] as const,
  );
  if (microphone) await context.grantPermissions(['microphone'], { origin: appOrigin });
  await prepare?.(context);
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.goto(`${appOrigin}/`);
  return { username, token: session.accessToken, context, page, close: () => context.close().catch(() => undefined) };
}

/** Opens a text channel of a server through the workspace navigation and waits for its timeline. */
export async function openChannel(page: Page, serverName: string, channelName: string): Promise<void> {
  await page.locator(`.dock-server[aria-label="${serverName}"]`).click({ timeout: 20_000 });
  await page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: new RegExp(`^${channelName}$`) }) }).click();
  await page.locator('.channel-view .channel-header-name', { hasText: channelName }).waitFor({ timeout: 20_000 });
  await page.locator('.channel-view .message-row').first().waitFor({ timeout: 20_000 });
  // A list opening at its end is placed there in its first frames; a scenario scrolling it starts after that.
  await page.locator('.channel-view .timeline.is-placing').waitFor({ state: 'detached', timeout: 20_000 });
}

/**
 * Scrolls a message list as a reader does, with a wheel event first: a list that keeps a reader at its end brings
 * it back after a scroll that came with no input of the reader's (its own measuring, a change of its frame), but
 * leaves one the reader made. `to` scrolls to an offset, `by` by a distance. The offset is set as the browser's
 * own scrolling sets it: the list's `scrollTo` carries the list's own moves.
 */
export async function readerScroll(scroller: Locator, move: { to: number } | { by: number }): Promise<void> {
  await scroller.evaluate((element, m) => {
    const to = 'by' in m ? element.scrollTop + m.by : m.to;
    element.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: to - element.scrollTop || -1 }));
    element.scrollTop = to;
  }, move);
}
