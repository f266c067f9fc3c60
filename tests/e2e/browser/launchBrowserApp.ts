import { mkdir } from 'node:fs/promises';
import { dirname } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { poll, type AppDriver, type LaunchOptions, type WaitOptions } from '../scenarios/driver';
import { launchChromium } from '../support/chromium';

export interface BrowserSession {
  browser: Browser;
  close(): Promise<void>;
}

/**
 * One headless Chromium; playwright gives each launch a fresh temporary user data dir
 * and removes it on close. Each app gets its own context in it.
 */
export async function startChromium(): Promise<BrowserSession> {
  const browser = await launchChromium();
  return {
    browser,
    async close() {
      await browser.close().catch(() => undefined);
    },
  };
}

/** The browser harness's driver, with the page for what the shared driver does not cover (pointer, keys). */
export interface BrowserAppDriver extends AppDriver {
  readonly page: Page;
}

/**
 * Opens the built front end (served at `appOrigin`) in a new browser context: its own
 * storage, language and window size, pointed at the given service through the injected
 * configuration. A restart closes the context and opens a new one on the same storage.
 */
export async function launchBrowserApp(
  browser: Browser,
  appOrigin: string,
  options: LaunchOptions,
  /** Runs on every new context before its page opens (routes, for example `controlRealtime`). */
  prepare?: (context: BrowserContext) => Promise<void>,
): Promise<BrowserAppDriver> {
  const locale = options.locale === 'tr' ? 'tr-TR' : 'en-US';
  const viewport = { width: options.width ?? 1280, height: options.height ?? 800 };
  let context: BrowserContext;
  let page: Page;

  async function open(storageState?: Awaited<ReturnType<BrowserContext['storageState']>>): Promise<void> {
    context = await browser.newContext({ locale, viewport, storageState });
    await context.addInitScript(
      ([serviceOrigin, webOrigin]) => {
        (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { serviceOrigin, webOrigin };
      },
      [options.serviceOrigin, appOrigin] as const,
    );
    await prepare?.(context);
    page = await context.newPage();
    page.setDefaultTimeout(10_000);
    await page.goto(appOrigin + '/');
  }

  await open();

  const matchText = (selector: string, text: string) => page.locator(selector).filter({ hasText: text }).filter({ visible: true });

  const driver: BrowserAppDriver = {
    kind: 'browser',
    get page() {
      return page;
    },
    async goto(path = '/') {
      await page.goto(appOrigin + path);
    },
    async click(selector, text) {
      const target = text === undefined ? page.locator(selector).first() : matchText(selector, text).first();
      await target.click();
    },
    async fill(selector, value) {
      await page.locator(selector).first().fill(value);
    },
    async text(selector) {
      return ((await page.locator(selector).first().textContent()) ?? '').trim();
    },
    async waitFor(selector, { text, gone, timeoutMs = 10_000 }: WaitOptions = {}) {
      if (gone) {
        await page.locator(selector).first().waitFor({ state: 'detached', timeout: timeoutMs });
        return;
      }
      await page.locator(selector).first().waitFor({ state: 'visible', timeout: timeoutMs });
      if (text !== undefined) {
        await poll(
          `${selector} to read ${JSON.stringify(text)}`,
          async () => ((await driver.text(selector)) === text ? true : undefined),
          timeoutMs,
        );
      }
    },
    async screenshot(file) {
      await mkdir(dirname(file), { recursive: true });
      await page.screenshot({ path: file });
    },
    async evaluate<T>(body: string) {
      return (await page.evaluate(`(() => { ${body} })()`)) as T;
    },
    async restart() {
      const stored = await context.storageState();
      await context.close();
      await open(stored);
    },
    async close() {
      await context.close().catch(() => undefined);
    },
  };
  return driver;
}
