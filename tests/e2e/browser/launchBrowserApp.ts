import { mkdtempSync, rmSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { poll, type AppDriver, type LaunchOptions, type WaitOptions } from '../scenarios/driver';

export const CHROMIUM_PATH = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/**
 * Opens the built front end (served at `appOrigin`) in a headless Chromium with a fresh
 * profile, pointed at the given service through the injected configuration.
 */
export async function launchBrowserApp(appOrigin: string, options: LaunchOptions): Promise<AppDriver> {
  const profile = mkdtempSync(join(tmpdir(), 'vesmaro-chromium-'));
  const locale = options.locale === 'tr' ? 'tr-TR' : 'en-US';
  const viewport = { width: options.width ?? 1280, height: options.height ?? 800 };
  let context: BrowserContext;
  let page: Page;

  async function open(): Promise<void> {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: true,
      args: [...CHROMIUM_ARGS, `--lang=${locale}`],
      locale,
      viewport,
    });
    await context.addInitScript(
      ([serviceOrigin, webOrigin]) => {
        (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { serviceOrigin, webOrigin };
      },
      [options.serviceOrigin, appOrigin] as const,
    );
    page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(10_000);
    await page.goto(appOrigin + '/');
  }

  await open();

  const matchText = (selector: string, text: string) =>
    page.locator(selector).filter({ hasText: text }).filter({ visible: true });

  const driver: AppDriver = {
    kind: 'browser',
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
      await context.close();
      await open();
    },
    async close() {
      await context.close().catch(() => undefined);
      rmSync(profile, { recursive: true, force: true });
    },
  };
  return driver;
}
