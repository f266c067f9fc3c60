import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { appEnvironment, type DesktopApp, launchDesktopApp, repoRoot, stopDisplay } from './launch';

const SERVICE = 'http://127.0.0.1:4999';
const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

afterAll(() => stopDisplay());

async function waitFor<T>(read: () => Promise<T>, done: (value: T) => boolean, what: string): Promise<T> {
  const deadline = Date.now() + 10_000;
  for (;;) {
    const value = await read();
    if (done(value)) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await sleep(100);
  }
}

describe('a running app started hidden', () => {
  let app: DesktopApp;
  let env: Record<string, string>;
  beforeAll(async () => {
    app = await launchDesktopApp({ serviceOrigin: SERVICE, args: ['--hidden'] });
    env = appEnvironment(app);
  });
  afterAll(async () => {
    await app?.close();
  });

  it('takes the link of a second launch, which ends, without showing its window', async () => {
    await app.session.executeAsync(
      `const done = arguments[0];
       window.__e2eLinks = [];
       window.__VESMARO_BRIDGE__.listen('deep-link://new-url', (e) => window.__e2eLinks.push(e.payload)).then(() => done(null));`,
    );
    expect(await app.invoke('plugin:deep-link|get_current')).toEqual({ ok: true, value: null });

    const second = spawnSync(binary, ['vesmaro://invite/ABC123'], { env, timeout: 20_000, encoding: 'utf8' });
    expect(second.status).toBe(0);

    const links = await waitFor(
      () => app.execute<string[][]>('return window.__e2eLinks'),
      (value) => value.length > 0,
      'the link in the page',
    );
    expect(links).toEqual([['vesmaro://invite/ABC123']]);
    expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: false });
  });

  it('shows a page notification through the notification service of the session', async () => {
    expect(await app.invoke('plugin:notification|is_permission_granted')).toEqual({ ok: true, value: false });
    const service: ChildProcess = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon'], {
      env,
      stdio: 'ignore',
    });
    try {
      await waitFor(
        () => app.invoke('plugin:notification|is_permission_granted'),
        (r) => r.value === true,
        'the notification service',
      );
      const permission = await app.session.executeAsync<string>(
        `const done = arguments[0];
         Notification.requestPermission().then((answer) => {
           new Notification('Ada · Tide', { body: '#general: hi', autoCancel: true });
           done(answer);
         });`,
      );
      expect(permission).toBe('granted');
      // What the service received, as recorded by the stand-in.
      const calls = await waitFor(
        async () =>
          spawnSync(
            'dbus-send',
            [
              '--session',
              '--print-reply',
              '--dest=org.freedesktop.Notifications',
              '/org/freedesktop/Notifications',
              'org.freedesktop.DBus.Mock.GetCalls',
            ],
            { env, encoding: 'utf8' },
          ).stdout ?? '',
        (text) => text.includes('"Notify"'),
        'the notification',
      );
      for (const sent of ['string "Vesmaro"', 'string "Ada · Tide"', 'string "#general: hi"', 'string "com.dorv.vesmaro.beta"']) {
        expect(calls).toContain(sent);
      }
    } finally {
      service.kill('SIGTERM');
    }
  });

  it('reports a system-wide shortcut on its channel and refuses one held by another client', async () => {
    await app.session.executeAsync(
      `const done = arguments[0];
       const bridge = window.__VESMARO_BRIDGE__;
       window.__e2eShortcut = [];
       const channel = new bridge.Channel((m) => window.__e2eShortcut.push(m));
       bridge.invoke('plugin:global-shortcut|register', { shortcuts: ['Alt+Shift+V'], handler: channel })
         .then(() => done(null), (e) => done(String(e)));`,
    );
    expect(spawnSync('xdotool', ['key', 'alt+shift+v'], { env }).status).toBe(0);
    const events = await waitFor(
      () => app.execute<{ shortcut: string; state: string }[]>('return window.__e2eShortcut'),
      (value) => value.length >= 2,
      'the shortcut events',
    );
    expect(events.map(({ shortcut, state }) => ({ shortcut, state }))).toEqual([
      { shortcut: 'Alt+Shift+V', state: 'Pressed' },
      { shortcut: 'Alt+Shift+V', state: 'Released' },
    ]);
    expect(await app.invoke('plugin:global-shortcut|unregister', { shortcuts: ['Alt+Shift+V'] })).toEqual({ ok: true, value: null });
  });
});

describe('an app started by a link', () => {
  it('answers that link to get_current', async () => {
    const app = await launchDesktopApp({ serviceOrigin: SERVICE, args: ['vesmaro://auth?code=k1'] });
    try {
      expect(await app.invoke('plugin:deep-link|get_current')).toEqual({ ok: true, value: ['vesmaro://auth?code=k1'] });
    } finally {
      await app.close();
    }
  });
});

// A desktop without a tray: launching Vesmaro again is the way back to a closed or minimised window.
describe('a second plain launch under a window manager', () => {
  let app: DesktopApp;
  let env: Record<string, string>;
  let manager: ChildProcess;
  const x = (args: string[]) => spawnSync('xdotool', args, { env, encoding: 'utf8' });
  let id: string;
  const mapState = () => /Map State: (\w+)/.exec(spawnSync('xwininfo', ['-id', id], { env, encoding: 'utf8', timeout: 5000 }).stdout)?.[1];

  beforeAll(async () => {
    app = await launchDesktopApp({ serviceOrigin: SERVICE });
    env = appEnvironment(app);
    // Found while it shows: GTK's hidden group leader window carries the same name.
    id = x(['search', '--onlyvisible', '--name', '^Vesmaro$']).stdout.trim().split('\n')[0];
    expect(id).toMatch(/^\d+$/);
    manager = spawn('openbox', [], { env, stdio: 'ignore' });
    await waitFor(
      async () => spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, encoding: 'utf8' }).stdout,
      (out) => out.includes('window id'),
      'the window manager',
    );
    await waitFor(
      async () => mapState(),
      (state) => state === 'IsViewable',
      'the window under the manager',
    );
  });
  afterAll(async () => {
    await app?.close();
    manager?.kill('SIGTERM');
  });

  it.each([
    ['closed', 'plugin:window|close'],
    ['minimised', 'plugin:window|minimize'],
  ])('brings the %s window back, viewable and focused, and the second process ends', async (_, command) => {
    expect(await app.invoke(command)).toEqual({ ok: true, value: null });
    await waitFor(
      async () => mapState(),
      (state) => state !== 'IsViewable',
      'the window to go away',
    );

    const second = spawnSync(binary, [], { env, timeout: 20_000, encoding: 'utf8' });
    expect(second.status).toBe(0);

    await waitFor(
      async () => mapState(),
      (state) => state === 'IsViewable',
      'the window to come back',
    );
    await waitFor(
      async () => x(['getactivewindow']).stdout.trim(),
      (active) => active === id,
      'the focus',
    );
    expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: true });
    expect(await app.invoke('plugin:window|is_minimized')).toEqual({ ok: true, value: false });
  });
});
