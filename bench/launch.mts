// What every benchmark starts, in one place: the local service, the built front end on a loopback server,
// Chromium, the virtual display and the desktop app (through WebKitWebDriver, as tests/e2e/desktop drives it).
// Ports and the X display come from the command line or the environment, so two benchmarks can run at once:
//   --service-port N  (VESMARO_BENCH_SERVICE_PORT)  the local service; 0, the default, picks a free one
//   --site-port N     (VESMARO_BENCH_SITE_PORT)     the front end for Chromium; 0 picks a free one
//   --display :N      (VESMARO_BENCH_DISPLAY)       an X display to use; by default an Xvfb of its own on a
//                                                   free display number (by its lock file)
//   --engine chromium|desktop|both                   where a procedure runs (benchmarks that run in both)
// The WebDriver port of the desktop app is always a free one.
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { openSignedIn as openSignedInPerson, type Person } from '../tests/e2e/browser/people.ts';
import { launchBrowserApp } from '../tests/e2e/browser/launchBrowserApp.ts';
import { launchDesktopDriver, type DesktopAppDriver } from '../tests/e2e/desktop/appDriver.ts';
import { ensureDisplay, repoRoot, stopDisplay } from '../tests/e2e/desktop/launch.ts';
import type { AppDriver } from '../tests/e2e/scenarios/driver.ts';
import { signIn } from '../tests/e2e/scenarios/loginScenarios.ts';
import { ws } from '../tests/e2e/scenarios/workspaceScenarios.ts';
import { ensureWebBuild, webSourcesNewest } from '../tests/e2e/support/buildWeb.ts';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { webDist } from '../tests/e2e/support/paths.ts';
import { startTestService, type RunningService } from '../tests/e2e/support/service.ts';
import { serveStatic, type StaticSite } from '../tests/e2e/support/staticServer.ts';

/** The value after `--name` on the command line, else the environment variable, else `fallback`. */
export function arg(name: string, fallback: string, envName?: string): string {
  const index = process.argv.indexOf(`--${name}`);
  if (index >= 0 && index + 1 < process.argv.length) return process.argv[index + 1];
  const fromEnv = envName ? process.env[envName] : undefined;
  return fromEnv !== undefined && fromEnv !== '' ? fromEnv : fallback;
}

export const flag = (name: string): boolean => process.argv.includes(`--${name}`);

function portArg(name: string, envName: string): number {
  const port = Number(arg(name, '0', envName));
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`--${name}: not a port: ${port}`);
  return port;
}

export type EngineName = 'chromium' | 'desktop';

/** The engines named by --engine (both unless told). */
export function engines(fallback = 'both'): EngineName[] {
  const value = arg('engine', fallback);
  if (value === 'both') return ['chromium', 'desktop'];
  if (value === 'chromium' || value === 'desktop') return [value];
  throw new Error(`--engine: chromium, desktop or both, not ${value}`);
}

/** The local service's port: --service-port or VESMARO_BENCH_SERVICE_PORT, else 0 (a free one). */
export const servicePort = (): number => portArg('service-port', 'VESMARO_BENCH_SERVICE_PORT');

/** The front end's port: --site-port or VESMARO_BENCH_SITE_PORT, else 0 (a free one). */
export const sitePort = (): number => portArg('site-port', 'VESMARO_BENCH_SITE_PORT');

/** A fresh local service with the demo world, on the port asked for or a free one. */
export function startBenchService(): Promise<RunningService> {
  return startTestService({ port: servicePort() });
}

/**
 * The front end as the desktop app embeds it: the build's copy (build/web-dist) when it is there and not older
 * than the sources, so both engines run the same bytes; otherwise web/dist, built only when a source is newer.
 */
export function frontEnd(): string {
  const built = join(process.env.VESMARO_BUILD_DIR ?? join(repoRoot, 'build'), 'web-dist');
  const index = join(built, 'index.html');
  if (existsSync(index) && statSync(index).mtimeMs >= webSourcesNewest()) return built;
  ensureWebBuild();
  return webDist;
}

/** The front end served on loopback, as `./run --browser` serves it. */
export function serveFrontEnd(): Promise<StaticSite> {
  return serveStatic(frontEnd(), undefined, sitePort());
}

/** The X display of this run: the one asked for, or an Xvfb of its own (also what the desktop app uses). */
export function benchDisplay(): Promise<string> {
  const given = arg('display', '', 'VESMARO_BENCH_DISPLAY');
  if (given) process.env.VESMARO_E2E_DISPLAY = given;
  return ensureDisplay();
}

/** Ends the Xvfb this run started (nothing when the display was given). */
export const stopBenchDisplay = stopDisplay;

export { launchChromium };

/** The app open in one engine: the scenario driver plus a way to run a timing procedure in the page. */
export interface BenchApp {
  readonly engine: EngineName;
  readonly driver: AppDriver;
  /** Evaluates `expression` (a JavaScript expression giving a promise, or a value) in the page and answers its result. */
  run<T>(expression: string, timeoutMs?: number): Promise<T>;
  /** Chromium's page (for what only Chromium measures), undefined in the desktop app. */
  readonly page?: Page;
  /** The desktop driver (for the app's process id), undefined in Chromium. */
  readonly desktop?: DesktopAppDriver;
  close(): Promise<void>;
}

export interface OpenOptions {
  service: RunningService;
  /** Needed for Chromium: the served front end. */
  site?: StaticSite;
  /** Needed for Chromium: the browser to open a context in. */
  browser?: Browser;
  width?: number;
  height?: number;
}

/** Opens the app on its login screen in `engine`. */
export async function openApp(engine: EngineName, options: OpenOptions): Promise<BenchApp> {
  const size = { width: options.width ?? 1280, height: options.height ?? 800 };
  if (engine === 'chromium') {
    if (!options.browser || !options.site) throw new Error('Chromium needs a browser and the served front end');
    const driver = await launchBrowserApp(options.browser, options.site.origin, { serviceOrigin: options.service.origin, ...size });
    const app: BenchApp = {
      engine,
      driver,
      get page() {
        return driver.page;
      },
      run: <T,>(expression: string) => driver.page.evaluate(expression) as Promise<T>,
      close: () => driver.close(),
    };
    return app;
  }
  await benchDisplay();
  // On a loaded machine the driver's session now and then gets no answer within its time: one more try.
  const launch = () => launchDesktopDriver({ serviceOrigin: options.service.origin, ...size });
  const driver = await launch().catch((error: Error) => {
    console.error(`[desktop] ${error.message.split('\n')[0]}; trying once more`);
    return launch();
  });
  return {
    engine,
    driver,
    desktop: driver,
    async run<T>(expression: string, timeoutMs = 60_000): Promise<T> {
      const answer = await driver.app.session.executeAsync<{ value?: T; error?: string }>(
        `const done = arguments[arguments.length - 1];
         Promise.resolve().then(() => ${expression}).then((value) => done({ value }), (e) => done({ error: String(e && e.message || e) }));`,
        [],
        timeoutMs,
      );
      if (answer.error !== undefined) throw new Error(answer.error);
      return answer.value as T;
    },
    close: () => driver.close(),
  };
}

/** Opens the app in `engine` and signs `username` in through the login form (the demo password). */
export async function openSignedIn(engine: EngineName, options: OpenOptions, username = 'demo'): Promise<BenchApp> {
  const app = await openApp(engine, options);
  await app.driver.waitFor('input[name="identifier"]', { timeoutMs: 30_000 });
  await signIn(app.driver, username);
  await app.driver.waitFor(ws.serverName, { timeoutMs: 30_000 });
  return app;
}

/**
 * An expression for the page: a function `onScreen(element)` that is true when the element is drawn where a
 * person sees it: it has a box, neither it nor an ancestor is hidden (display, visibility, opacity 0), and its
 * box lies inside the window and inside every ancestor that clips (a scroller). Timing procedures call it every
 * animation frame; being in the page says little (the virtual list keeps freshly drawn rows hidden until placed).
 */
export const ON_SCREEN = `((element) => {
  if (!element || !element.isConnected) return false;
  const box = element.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0) return false;
  if (box.top < -1 || box.left < -1 || box.bottom > innerHeight + 1 || box.right > innerWidth + 1) return false;
  if (getComputedStyle(element).visibility !== 'visible') return false;
  for (let node = element; node && node !== document.documentElement; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === 'none' || Number(style.opacity) === 0 || style.contentVisibility === 'hidden') return false;
    if (node !== element && style.overflow !== 'visible') {
      const clip = node.getBoundingClientRect();
      if (box.top < clip.top - 1 || box.bottom > clip.bottom + 1 || box.left < clip.left - 1 || box.right > clip.right + 1) return false;
    }
  }
  return true;
})`;

/**
 * An expression for the page: a promise of `{ ms, detail }`, the milliseconds from clicking the first element
 * matching `clickSelector` (a click the page makes itself, the same in both engines) to the animation frame in
 * which `shown(onScreen, ms)` (a function expression run every frame) first answers something truthy, which
 * becomes `detail`. Rejects after `limitMs`.
 */
export function clickToShown(clickSelector: string, shown: string, limitMs = 20_000): string {
  return `new Promise((resolve, reject) => {
    const onScreen = ${ON_SCREEN};
    const shown = ${shown};
    const target = document.querySelector(${JSON.stringify(clickSelector)});
    if (!target) return reject(new Error('nothing to click: ' + ${JSON.stringify(clickSelector)}));
    const start = performance.now();
    const frame = () => {
      const now = performance.now() - start;
      const detail = shown(onScreen, now);
      if (detail) return resolve({ ms: now, detail });
      if (now > ${limitMs}) return reject(new Error('not shown within ${limitMs} ms'));
      requestAnimationFrame(frame);
    };
    target.click();
    requestAnimationFrame(frame);
  })`;
}

/** The milliseconds of `clickToShown`. */
export async function timeClick(app: BenchApp, clickSelector: string, shown: string, limitMs = 20_000): Promise<number> {
  return (await app.run<{ ms: number }>(clickToShown(clickSelector, shown, limitMs), limitMs + 10_000)).ms;
}

/**
 * A `shown` function for `clickToShown`: the channel view of `channel` shows its newest message row on screen.
 */
export function newestMessageShown(channel: string): string {
  return `((onScreen) => {
    const header = document.querySelector('.channel-view .channel-header-name');
    if (!header || header.textContent !== ${JSON.stringify(channel)}) return false;
    const rows = document.querySelectorAll('.channel-view .timeline-scroller .message-row');
    return rows.length > 0 && onScreen(rows[rows.length - 1]);
  })`;
}

/**
 * A person signed in in Chromium whose page reaches the voice engine (`exposeVoice`), with `initScripts` run before
 * the app (tsx names page functions through a helper of its own, which each page gets too); `microphone` grants it.
 */
export async function openVoicePerson(
  browser: Browser,
  site: { origin: string },
  service: { origin: string },
  username: string,
  initScripts: (string | (() => void))[],
  microphone = false,
): Promise<Person> {
  const person = await openSignedInPerson(browser, site.origin, service.origin, username, {
    config: { exposeVoice: true },
    microphone,
    prepare: async (context) => {
      await context.addInitScript('self.__name = (target) => target;');
      for (const script of initScripts) await context.addInitScript(script);
    },
  });
  await person.page.locator('.dock-server').first().waitFor({ timeout: 30_000 });
  return person;
}

/** "a / b" of two figures, or n/a. */
export const ratio = (a: number | undefined, b: number | undefined): string =>
  a === undefined || b === undefined || !(b > 0) || !Number.isFinite(a) ? 'n/a' : `${(a / b).toFixed(2)}x`;
