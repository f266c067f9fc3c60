import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { testOutput } from '../support/paths';
import { poll, type AppDriver, type LaunchOptions, type WaitOptions } from '../scenarios/driver';
import { APP_ORIGIN, launchDesktopApp, type DesktopApp } from './launch';

const LANGUAGE_ENV = {
  en: { LANG: 'en_US.UTF-8', LANGUAGE: 'en_US:en', LC_ALL: 'en_US.UTF-8' },
  tr: { LANG: 'tr_TR.UTF-8', LANGUAGE: 'tr_TR:tr', LC_ALL: 'tr_TR.UTF-8' },
} as const;

// Runs in the page: finds the first element for a selector (and text), or null.
const FIND = `
  const [selector, text] = arguments;
  const all = Array.from(document.querySelectorAll(selector));
  const el = text == null ? all[0] : all.find((e) => (e.textContent || '').trim() === text);
  if (!el) return null;
  const visible = el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  return { visible, text: (el.textContent || '').trim() };`;

// The system language reaches the web view only through an installed locale. Rather than
// change the machine, the two are compiled once into a private directory (LOCPATH).
const localeDir = join(testOutput, 'locales');
function ensureLocales(): string {
  for (const [source, name] of [
    ['en_US', 'en_US.UTF-8'],
    ['tr_TR', 'tr_TR.UTF-8'],
  ]) {
    if (existsSync(join(localeDir, name, 'LC_CTYPE'))) continue;
    mkdirSync(localeDir, { recursive: true });
    try {
      execFileSync('localedef', ['-i', source, '-f', 'UTF-8', join(localeDir, name)], { stdio: 'ignore' });
    } catch (err) {
      // localedef also exits non-zero for mere warnings; only a missing result counts.
      if (!existsSync(join(localeDir, name, 'LC_CTYPE'))) throw err;
    }
  }
  return localeDir;
}

/** The desktop harness's driver, with the running app for what the shared driver does not cover. */
export interface DesktopAppDriver extends AppDriver {
  readonly app: DesktopApp;
}

/** The scenario driver over the real desktop executable driven by WebKitWebDriver. */
export async function launchDesktopDriver(
  options: LaunchOptions & { /** Extra environment for the app (a private PulseAudio, say). */ env?: Record<string, string> },
): Promise<DesktopAppDriver> {
  const env = { ...options.env, ...LANGUAGE_ENV[options.locale ?? 'en'], LOCPATH: ensureLocales() };
  const launch = () => launchDesktopApp({ serviceOrigin: options.serviceOrigin, env });
  let app: DesktopApp = await launch();

  async function resize() {
    if (!options.width || !options.height) return;
    await app.session.client.request('POST', `/session/${app.session.id}/window/rect`, {
      width: options.width,
      height: options.height,
    });
  }
  await resize();

  // Element commands go through the client directly: the reference is read by whatever
  // element key the driver answers with.
  type Ref = Record<string, string>;
  const refId = (ref: Ref) => Object.values(ref)[0];
  const elementCommand = <T>(method: string, ref: Ref, command: string, body?: unknown) =>
    app.session.client.request<T>(method, `/session/${app.session.id}/element/${refId(ref)}/${command}`, body);

  async function element(selector: string, text?: string): Promise<Ref | undefined> {
    const found = (await app.session.findAll(selector)) as unknown as Ref[];
    if (text === undefined) return found[0];
    for (const el of found) if ((await elementCommand<string>('GET', el, 'text')).trim() === text) return el;
    return undefined;
  }

  const driver: DesktopAppDriver = {
    kind: 'desktop',
    get app() {
      return app;
    },
    async goto(path = '/') {
      await app.session.navigate(APP_ORIGIN + path);
      await app.waitForPage();
    },
    async click(selector, text) {
      const el = await poll(`${selector} to click`, () => element(selector, text));
      await elementCommand('POST', el, 'click', {});
    },
    async fill(selector, value) {
      const el = await poll(`${selector} to fill`, () => element(selector));
      await elementCommand('POST', el, 'clear', {});
      await elementCommand('POST', el, 'value', { text: value });
    },
    async text(selector) {
      const found = await app.execute<{ text: string } | null>(FIND, [selector, null]);
      return found?.text ?? '';
    },
    async waitFor(selector, { text, gone, timeoutMs = 10_000 }: WaitOptions = {}) {
      await poll(
        gone ? `${selector} to go away` : `${selector}${text === undefined ? '' : ` to read ${JSON.stringify(text)}`}`,
        async () => {
          const found = await app.execute<{ visible: boolean; text: string } | null>(FIND, [selector, null]);
          if (gone) return found ? undefined : true;
          if (!found || !found.visible) return undefined;
          return text === undefined || found.text === text ? true : undefined;
        },
        timeoutMs,
      );
    },
    async screenshot(file) {
      await mkdir(dirname(file), { recursive: true });
      await writeFile(file, await app.session.screenshot());
    },
    async evaluate<T>(body: string) {
      return app.execute<T>(body);
    },
    async restart() {
      app = await app.restart();
      await resize();
    },
    async close() {
      await app.close();
    },
  };
  return driver;
}
