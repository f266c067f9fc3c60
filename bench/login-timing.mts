// Time to the interactive login screen and from "Sign in" to the signed-in stage in the real desktop
// app (driven by WebKitWebDriver under Xvfb), beside the floor of this stack: a bare WebKitGTK window
// drawing the same login screen with the app's settings (the login form on screen, as bench/startup.sh measures it).
// Run: node_modules/.bin/tsx bench/login-timing.mts [runs]     (needs ./scripts/build.sh first)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { freePort } from '../tests/e2e/desktop/launch.ts';
import { WebDriverClient } from '../tests/e2e/desktop/webdriver.ts';
import { appBinary as binary, ensureAppBuild, parseFigures, prepareFloor } from './bareWindow.mts';
import { arg, benchDisplay, startBenchService, stopBenchDisplay } from './launch.mts';
import { median } from './stats.mts';

const runs = Number(arg('runs', process.argv[2] && /^\d+$/.test(process.argv[2]) ? process.argv[2] : '5'));
ensureAppBuild();
const floor = prepareFloor();

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const display = await benchDisplay();
const service = await startBenchService();
const baseEnv = { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' } as Record<string, string>;
delete baseEnv.WAYLAND_DISPLAY;

function bareFirstPaint(): number {
  const data = mkdtempSync(join(tmpdir(), 'vesmaro-bench-'));
  try {
    // Its own D-Bus session, like the app under the driver: without one, start-up waits on time-outs.
    const line = execFileSync('dbus-run-session', ['--', floor.firstPaint, '20000', '1000', ...floor.bareCommand], {
      env: { ...baseEnv, XDG_DATA_HOME: join(data, 'd'), XDG_CACHE_HOME: join(data, 'c') },
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    return parseFigures(line.split('\n').find((l) => l.includes('paint_ms=')) ?? '').form_ms;
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

async function appRun(): Promise<{ login: number; signIn: number }> {
  const data = mkdtempSync(join(tmpdir(), 'vesmaro-bench-'));
  const port = await freePort();
  const env = {
    ...baseEnv,
    XDG_DATA_HOME: join(data, 'd'),
    XDG_CACHE_HOME: join(data, 'c'),
    XDG_CONFIG_HOME: join(data, 'f'),
    VESMARO_SERVICE_ORIGIN: service.origin,
  };
  const driver = spawn('dbus-run-session', ['--', '/usr/bin/WebKitWebDriver', `--port=${port}`], { env, detached: true, stdio: 'ignore' });
  const client = new WebDriverClient(`http://127.0.0.1:${port}`);
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await client.status()).ready) break;
      } catch {
        /* not yet */
      }
      if (i > 300) throw new Error('WebKitWebDriver did not start');
      await sleep(20);
    }
    // The driver starts the app process when the session is requested.
    const t0 = performance.now();
    const session = await client.newSession({ 'webkitgtk:browserOptions': { binary, args: ['--automation'] } }, 45_000);
    const ready = `const b = document.querySelector('button.login-submit'); return !!b && !b.disabled && !!document.querySelector('input[name="identifier"]');`;
    while (!(await session.execute<boolean>(ready).catch(() => false))) await sleep(10);
    const login = performance.now() - t0;

    const field = async (css: string, text: string) => {
      const [el] = (await session.findAll(css)) as unknown as Record<string, string>[];
      await client.request('POST', `/session/${session.id}/element/${Object.values(el)[0]}/value`, { text });
    };
    await field('input[name="identifier"]', 'demo');
    await field('input[name="password"]', 'vesmaro-demo');
    const [button] = (await session.findAll('button.login-submit')) as unknown as Record<string, string>[];
    const t1 = performance.now();
    await client.request('POST', `/session/${session.id}/element/${Object.values(button)[0]}/click`, {});
    while (
      !(await session.execute<boolean>(`return !!document.querySelector('main.app-stage .workspace-page, main.app-stage .loading-card');`))
    )
      await sleep(10);
    const signIn = performance.now() - t1;
    await session.delete(3000).catch(() => undefined);
    return { login, signIn };
  } finally {
    try {
      process.kill(-driver.pid!, 'SIGKILL');
    } catch {
      /* gone */
    }
    rmSync(data, { recursive: true, force: true });
  }
}

const bare: number[] = [];
const login: number[] = [];
const signIn: number[] = [];
for (let i = 1; i <= runs; i++) {
  bare.push(bareFirstPaint());
  const r = await appRun();
  login.push(r.login);
  signIn.push(r.signIn);
  console.log(`run ${i}: bare login form ${bare.at(-1)} ms, app login ready ${r.login.toFixed(0)} ms, sign-in ${r.signIn.toFixed(0)} ms`);
}
await service.close();
stopBenchDisplay();
const b = median(bare);
const l = median(login);
console.log();
console.log(`medians over ${runs} runs`);
console.log(`bare WebKitGTK window, process start -> login form on screen: ${b.toFixed(0)} ms`);
console.log(`app, process start -> interactive login screen:           ${l.toFixed(0)} ms (${(l / b).toFixed(2)}x the floor; goal 1.3x)`);
console.log(`app, "Sign in" -> signed-in stage:                        ${median(signIn).toFixed(0)} ms`);
console.log('(the app figure also carries the WebDriver session set-up and a 10 ms polling step)');
