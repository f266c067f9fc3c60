import { spawn, type ChildProcess } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';

import { APP_ORIGIN, type DesktopApp, freePort, launchDesktopApp, repoRoot, stopDisplay } from './launch';

let vite: ChildProcess | undefined;
let app: DesktopApp | undefined;
let devUrl = '';

beforeAll(async () => {
  const port = await freePort();
  devUrl = `http://127.0.0.1:${port}`;
  // --bypass-lock: this server is the test's own; another run of the same tree may have one up at the same time.
  vite = spawn(join(repoRoot, 'node_modules/.bin/vite'), ['--host', '127.0.0.1', '--port', String(port), '--strictPort', '--bypass-lock'], {
    cwd: join(repoRoot, 'web'),
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let output = '';
  vite.stdout!.on('data', (d) => (output = (output + d).slice(-4_000)));
  vite.stderr!.on('data', (d) => (output = (output + d).slice(-4_000)));
  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      if ((await fetch(devUrl + '/', { signal: AbortSignal.timeout(1000) })).ok) break;
    } catch {
      /* not up yet */
    }
    if (Date.now() > deadline || vite.exitCode !== null)
      throw new Error(`the development server did not start (exit ${vite.exitCode}):\n${output}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  app = await launchDesktopApp({ serviceOrigin: 'http://127.0.0.1:4999', args: ['--dev'], env: { VESMARO_DEV_URL: devUrl } });
});

afterAll(async () => {
  await app?.close();
  if (vite?.pid && vite.exitCode === null) process.kill(-vite.pid, 'SIGTERM');
  stopDisplay();
});

it('serves the development server under the app origin with the development policy', async () => {
  const page = await app!.session.executeAsync<{ href: string; rendered: boolean; policy: string; bridge: string }>(
    `const done = arguments[0];
     fetch('/').then((r) => done({
       href: location.href,
       rendered: document.getElementById('root').childElementCount > 0,
       policy: r.headers.get('content-security-policy'),
       bridge: typeof window.__VESMARO_BRIDGE__,
     }));`,
  );
  expect(page.href).toBe(`${APP_ORIGIN}/`);
  expect(page.rendered).toBe(true);
  expect(page.bridge).toBe('object');
  expect(page.policy).toMatch(/script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval' 'sha256-/);
  expect(page.policy).toContain('ws://127.0.0.1:*');
  expect(await app!.invoke('plugin:app|name')).toEqual({ ok: true, value: 'Vesmaro' });
});
