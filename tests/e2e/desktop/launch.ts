// Starts the real desktop executable under a virtual display and a private D-Bus session, driven by
// WebKitWebDriver. Reusable by every desktop scenario:
//
//   const app = await launchDesktopApp({ serviceOrigin: service.origin });
//   await app.waitForPage();
//   const r = await app.invoke('plugin:window|minimize');   // { ok: true, value: null }
//   await app.restart();                                     // same user data directory
//   await app.close();

import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withoutSecrets } from '../support/secrets';

import { Session, WebDriverClient } from './webdriver';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const APP_ORIGIN = 'vesmaro-app://localhost';
const DRIVER = '/usr/bin/WebKitWebDriver';
const PRIVATE_BUS_CONFIG = join(here, 'keyring', 'private-session.conf');
const UNLOCKED_KEYRING = join(here, 'keyring', 'unlocked-keyring.sh');

export interface LaunchOptions {
  /** Origin of the service the app talks to (VESMARO_SERVICE_ORIGIN). */
  serviceOrigin?: string;
  /** Extra process arguments after "--automation". */
  args?: string[];
  /** Extra environment for the app. */
  env?: Record<string, string>;
  /** User data directory root (XDG_DATA_HOME); a fresh temporary one when absent. */
  dataDir?: string;
  /** Wait until the page has loaded and the bridge exists (default true). */
  waitForPage?: boolean;
}

export interface InvokeResult {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

export function freePort(): Promise<number> {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address();
      const port = typeof addr === 'object' && addr ? addr.port : 0;
      srv.close(() => res(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// One virtual display for the whole test process, unless one is given.
let display: Promise<string> | undefined;
let xvfb: ChildProcess | undefined;

const X_SOCKET_DIR = '/tmp/.X11-unix';
const lockFile = (n: number) => `/tmp/.X${n}-lock`;

// The display number is chosen by the lock file, not by -displayfd. With -displayfd Xvfb takes the first number
// whose abstract socket is free and writes no lock file; abstract sockets belong to the network namespace, so
// every test run in a namespace of its own (scripts/run-suites.sh) took :0, and each one unlinked and bound
// /tmp/.X11-unix/X0 again, which every namespace shares. A client that reaches the server by that path then met
// another run's server, or none. A number on the command line makes Xvfb take /tmp/.XN-lock first (made with
// link(), so only one server machine-wide wins it) and refuse the number when a live server holds it.
function lockHolder(n: number): number | undefined {
  try {
    const pid = Number(readFileSync(lockFile(n), 'utf8').trim());
    return Number.isInteger(pid) && pid > 0 ? pid : undefined;
  } catch {
    return undefined;
  }
}

function accepts(n: number): Promise<boolean> {
  return new Promise((res) => {
    const socket = connect({ path: `${X_SOCKET_DIR}/X${n}` });
    socket.once('connect', () => {
      socket.destroy();
      res(true);
    });
    socket.once('error', () => res(false));
  });
}

/** Starts Xvfb on display `n`; resolves with the process once it accepts clients, null when `n` is taken. */
function startXvfbOn(n: number): Promise<ChildProcess | null> {
  return new Promise((res, rej) => {
    const child = spawn('Xvfb', [`:${n}`, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let err = '';
    let settled = false;
    const settle = (value: ChildProcess | null | Error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (value instanceof Error) {
        child.kill('SIGKILL');
        rej(value);
      } else res(value);
    };
    const timer = setTimeout(() => settle(new Error(`Xvfb :${n} did not start within 15 s: ${err}`)), 15_000);
    child.stderr!.on('data', (d) => (err = (err + d).slice(-4_000)));
    child.on('error', (e) => settle(new Error(`Xvfb could not be started: ${e.message}`)));
    // A number held by another server (its lock, or its socket in this namespace) ends the process at once.
    child.on('exit', (code) => {
      if (/already active|Cannot establish any listening sockets|Failed to establish all listening sockets/.test(err)) settle(null);
      else settle(new Error(`Xvfb :${n} exited (${code}): ${err}`));
    });
    const poll = async () => {
      while (!settled) {
        // Ready once the lock names this process and the socket answers: then the server there is ours.
        if (child.exitCode === null && lockHolder(n) === child.pid && (await accepts(n))) {
          if (child.exitCode === null) return settle(child);
        }
        await sleep(50);
      }
    };
    void poll();
  });
}

export function ensureDisplay(): Promise<string> {
  const given = process.env.VESMARO_E2E_DISPLAY;
  if (given) return Promise.resolve(given);
  display ??= (async () => {
    for (let n = 1; n < 1000; n++) {
      // A socket or lock file already there is another server's (a stale one is only skipped).
      if (existsSync(`${X_SOCKET_DIR}/X${n}`) || existsSync(lockFile(n))) continue;
      const child = await startXvfbOn(n);
      if (!child) continue;
      xvfb = child;
      process.once('exit', () => child.kill('SIGKILL'));
      return `:${n}`;
    }
    throw new Error('Xvfb found no free display number');
  })();
  display.catch(() => (display = undefined));
  return display;
}

export function stopDisplay(): void {
  xvfb?.kill('SIGTERM');
  xvfb = undefined;
  display = undefined;
}

function childrenOf(pid: number): number[] {
  const out: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {
      /* the process ended meanwhile */
    }
  }
  return out;
}

function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

export function isAlive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

function descendants(pid: number): number[] {
  const out: number[] = [];
  const queue = [pid];
  while (queue.length) {
    for (const child of childrenOf(queue.shift()!)) {
      out.push(child);
      queue.push(child);
    }
  }
  return out;
}

/** Whether the X server of `displayName` completes a client's connection within two seconds. */
function displayAnswers(displayName: string): Promise<string> {
  return new Promise((res) => {
    execFile('xdpyinfo', ['-display', displayName], { timeout: 2_000 }, (error) =>
      res(error ? `no (${error.killed ? 'no answer within 2 s' : error.message.split('\n')[0]})` : 'yes'),
    );
  });
}

/** One line per process of a launch (name, state, kernel wait) and whether the display answers. */
async function startFailureState(driverPid: number, displayName: string): Promise<string> {
  const lines = descendants(driverPid).map((pid) => {
    let state = '?';
    let wait = '?';
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      state = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0];
      wait = readFileSync(`/proc/${pid}/wchan`, 'utf8').trim() || '-';
    } catch {
      /* the process ended meanwhile */
    }
    return `  ${commandName(pid) || pid} (pid ${pid}): state ${state}, waiting in ${wait}`;
  });
  return [
    `--- processes of the launch ---`,
    ...(lines.length ? lines : ['  none left']),
    `display ${displayName} answers: ${await displayAnswers(displayName)}`,
  ].join('\n');
}

export class DesktopApp {
  private constructor(
    readonly session: Session,
    readonly dataDir: string,
    private readonly driver: ChildProcess,
    private readonly options: LaunchOptions,
    private readonly ownsDataDir: boolean,
    readonly driverLog: () => string,
  ) {}

  static async launch(options: LaunchOptions = {}): Promise<DesktopApp> {
    const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
    if (!existsSync(binary)) throw new Error(`no app executable at ${binary}; build first (scripts/build.sh)`);
    const ownsDataDir = !options.dataDir;
    const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'vesmaro-e2e-'));
    const displayName = await ensureDisplay();
    const port = await freePort();
    const env: Record<string, string> = {
      ...(process.env as Record<string, string>),
      DISPLAY: displayName,
      XDG_DATA_HOME: join(dataDir, 'data'),
      XDG_CACHE_HOME: join(dataDir, 'cache'),
      XDG_CONFIG_HOME: join(dataDir, 'config'),
      GDK_BACKEND: 'x11',
      NO_AT_BRIDGE: '1',
      ...(options.serviceOrigin ? { VESMARO_SERVICE_ORIGIN: options.serviceOrigin } : {}),
      ...options.env,
    };
    delete env.WAYLAND_DISPLAY;
    // The driver (and so the app it starts) runs in its own D-Bus session, without service activation, beside
    // an unlocked keyring as on a signed-in desktop: only that and what a test starts is on the bus. (An
    // activated keyring would ask for a new keyring's password in a prompt that holds the keyboard.)
    const runtimeDir = join(dataDir, 'driver-run');
    mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
    env.XDG_RUNTIME_DIR = runtimeDir;
    const driver = spawn('dbus-run-session', [`--config-file=${PRIVATE_BUS_CONFIG}`, '--', UNLOCKED_KEYRING, DRIVER, `--port=${port}`], {
      env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let log = '';
    driver.stdout!.on('data', (d) => (log = (log + d).slice(-20_000)));
    driver.stderr!.on('data', (d) => (log = (log + d).slice(-20_000)));
    const client = new WebDriverClient(`http://127.0.0.1:${port}`);
    const kill = () => {
      try {
        process.kill(-driver.pid!, 'SIGKILL');
      } catch {
        /* already gone */
      }
    };
    try {
      const deadline = Date.now() + 15_000;
      for (;;) {
        try {
          if ((await client.status()).ready) break;
        } catch {
          /* not listening yet */
        }
        if (Date.now() > deadline || driver.exitCode !== null) throw new Error('WebKitWebDriver did not start');
        await sleep(100);
      }
      const session = await client.newSession(
        {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...(options.args ?? [])] },
        },
        45_000,
      );
      const app = new DesktopApp(session, dataDir, driver, options, ownsDataDir, () => log);
      if (options.waitForPage !== false) await app.waitForPage();
      return app;
    } catch (e) {
      // What the app was doing when it gave up, read before it is ended: its own output reaches the driver's
      // (WebKitWebDriver passes its standard streams on to the browser it starts), but a hang writes nothing.
      const state = await startFailureState(driver.pid!, displayName);
      kill();
      if (ownsDataDir) rmSync(dataDir, { recursive: true, force: true });
      throw new Error(
        `desktop app did not start: ${(e as Error).message}\n${state}\n--- driver and app output ---\n${withoutSecrets(log)}`,
      );
    }
  }

  /** Waits until the app's page has loaded and its bridge is installed. */
  async waitForPage(timeoutMs = 20_000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    let last = '';
    for (;;) {
      try {
        const state = await this.session.execute<string>(
          'return location.origin + " " + document.readyState + " " + (typeof window.__VESMARO_BRIDGE__)',
        );
        last = state;
        if (state === `${APP_ORIGIN} complete object`) return;
      } catch (e) {
        last = (e as Error).message;
      }
      if (Date.now() > deadline) throw new Error(`the app page did not load (last state: ${last})`);
      await sleep(150);
    }
  }

  /** Calls the bridge from the page; never throws for a refused call. */
  invoke(command: string, args?: Record<string, unknown>): Promise<InvokeResult> {
    return this.session.executeAsync<InvokeResult>(
      `const [command, args, done] = arguments;
       const bridge = window.__VESMARO_BRIDGE__;
       if (!bridge) { done({ ok: false, error: 'no bridge on the page' }); return; }
       bridge.invoke(command, args).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: error instanceof Error ? String(error.message) : error }));`,
      [command, args ?? {}],
    );
  }

  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.session.execute<T>(script, args);
  }

  /** Process id of the app (a child of the driver). */
  appPid(): number | undefined {
    return descendants(this.driver.pid!).find((pid) => commandName(pid) === 'vesmaro');
  }

  /** Ends the session and every process of this launch; the data directory stays when `keepData`. */
  async close(keepData = false): Promise<void> {
    // The system's quit first, so the app shuts WebKit down in order and its storage reaches the disk.
    const app = this.appPid();
    if (app) {
      try {
        process.kill(app, 'SIGTERM');
      } catch {
        /* already gone */
      }
      const until = Date.now() + 5000;
      while (isAlive(app) && Date.now() < until) await sleep(25);
    }
    await this.session.delete(3000).catch(() => {});
    const pid = this.driver.pid!;
    try {
      process.kill(-pid, 'SIGTERM');
    } catch {
      /* already gone */
    }
    const deadline = Date.now() + 5000;
    while (this.driver.exitCode === null && this.driver.signalCode === null && Date.now() < deadline) await sleep(50);
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
    if (!keepData && this.ownsDataDir) rmSync(this.dataDir, { recursive: true, force: true });
  }

  /** Closes the app and starts it again on the same user data directory. */
  async restart(overrides: Partial<LaunchOptions> = {}): Promise<DesktopApp> {
    await this.close(true);
    const next = await DesktopApp.launch({ ...this.options, ...overrides, dataDir: this.dataDir });
    (next as unknown as { ownsDataDir: boolean }).ownsDataDir = this.ownsDataDir;
    return next;
  }
}

export function launchDesktopApp(options: LaunchOptions = {}): Promise<DesktopApp> {
  return DesktopApp.launch(options);
}

/** The environment of a running app: its display, session bus and user folders (for tools that talk to them). */
export function appEnvironment(app: DesktopApp): Record<string, string> {
  const pid = app.appPid();
  if (!pid) throw new Error('the app process was not found');
  const env: Record<string, string> = {};
  for (const entry of readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const at = entry.indexOf('=');
    if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  return env;
}
