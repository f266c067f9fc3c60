import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { APP_ORIGIN, type DesktopApp, ensureDisplay, isAlive, launchDesktopApp, stopDisplay } from './launch';

// Nothing listens here: the policy names only this origin as the service.
const SERVICE = 'http://127.0.0.1:4999';

afterAll(() => stopDisplay());

describe('the running app', () => {
  let app: DesktopApp;
  beforeAll(async () => {
    app = await launchDesktopApp({ serviceOrigin: SERVICE });
  });
  afterAll(async () => {
    await app?.close();
  });

  it('loads the page from the embedded table', async () => {
    // React renders after the load event: give the first render a moment.
    for (let i = 0; i < 50; i++) {
      if (await app.execute<boolean>("return document.getElementById('root')?.childElementCount > 0")) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    const page = await app.execute<Record<string, unknown>>(`return {
      href: location.href,
      title: document.title,
      root: !!document.getElementById('root'),
      rendered: document.getElementById('root').childElementCount > 0,
      moduleScript: !!document.querySelector('script[type=module][src^="/assets/"]'),
      styleSheet: !!document.querySelector('link[rel=stylesheet][href^="/assets/"]'),
      config: window.__VESMARO_CONFIG__,
    }`);
    expect(page).toMatchObject({
      href: `${APP_ORIGIN}/`,
      title: 'Vesmaro',
      root: true,
      rendered: true,
      moduleScript: true,
      styleSheet: true,
      config: { serviceOrigin: SERVICE, version: '0.1.2', platform: 'linux' },
    });
  });

  it.each([
    ['/friends/abc', 'text/html'],
    ['/assets/missing.js', 'text/html'],
    ['/favicon.svg', 'image/svg+xml'],
  ])('answers %s with %s', async (path, type) => {
    const got = await app.session.executeAsync<{ status: number; type: string; policy: string | null }>(
      `const [path, done] = arguments;
       fetch(path).then((r) => done({ status: r.status, type: r.headers.get('content-type'),
                                      policy: r.headers.get('content-security-policy') }),
                        (e) => done({ status: -1, type: String(e), policy: null }));`,
      [path],
    );
    expect(got.status).toBe(200);
    expect(got.type).toContain(type);
    if (type === 'text/html') expect(got.policy).toContain(`connect-src 'self' ipc: ${SERVICE} ws://127.0.0.1:4999`);
    else expect(got.policy).toBeNull();
  });

  it('enforces the content policy: inline scripts and other origins are blocked', async () => {
    const got = await app.session.executeAsync<{ inlineRan: boolean; violations: string[]; fetched: string }>(
      `const done = arguments[0];
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
       window.__inlineRan = false;
       const s = document.createElement('script');
       s.textContent = 'window.__inlineRan = true';
       document.head.appendChild(s);
       fetch('http://127.0.0.1:9/').then(() => 'fetched', (e) => 'refused').then((fetched) =>
         setTimeout(() => done({ inlineRan: window.__inlineRan, violations, fetched }), 100));`,
    );
    expect(got.inlineRan).toBe(false);
    expect(got.fetched).toBe('refused');
    expect(got.violations).toEqual(expect.arrayContaining([expect.stringMatching(/^script-src/), 'connect-src']));
  });

  it('opens the window main as configured', async () => {
    const facts = await Promise.all(
      ['title', 'inner_size', 'is_decorated', 'is_visible', 'is_resizable'].map((op) => app.invoke(`plugin:window|${op}`)),
    );
    expect(facts.map((f) => f.value)).toEqual(['Vesmaro', { width: 1280, height: 800 }, false, true, true]);
  });

  it.each([
    ['plugin:window|minimize', true, null],
    ['plugin:window|toggle_maximize', true, null],
    ['plugin:window|start_dragging', true, null],
    ['plugin:app|name', true, 'Vesmaro'],
    ['plugin:app|identifier', true, 'com.dorv.vesmaro.beta'],
    ['plugin:window|hide', false, 'window:hide'],
    ['plugin:window|maximize', false, 'window:maximize'],
    ['plugin:updater|check', false, 'updater:check'],
    ['plugin:window|cursor_position', false, 'not supported on this platform'],
    ['no_such_command', false, 'unknown command'],
  ])('invoke %s', async (command, ok, expected) => {
    const r = await app.invoke(command);
    expect(r.ok).toBe(ok);
    if (ok) expect(r.value).toEqual(expected);
    else expect(String(r.error)).toContain(expected);
  });

  it('answers malformed bridge messages with an error and keeps running', async () => {
    // Page script cannot reach the host's message handler: it lives in the bridge's own script world.
    expect(
      await app.execute(`return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vesmaro)`),
    ).toBe('undefined');
    // Calls arrive as window messages; malformed ones are answered with an error.
    const answers = await app.session.executeAsync<string[]>(
      `const done = arguments[0];
       const deep = '['.repeat(5000) + ']'.repeat(5000);
       const texts = ['not json', '[1]', '{}', '42', 'null', JSON.stringify({ command: 5 }),
         JSON.stringify({ command: 'plugin:app|name', args: [1] }), JSON.stringify({ command: 'plugin:app|name', args: 'x' }),
         '{"command":"plugin:event|emit","args":{"event":"x","payload":' + deep + '}}'];
       const got = new Map();
       window.addEventListener('message', (event) => {
         const id = event.data && event.data.__vesmaroAnswer;
         if (typeof id === 'number' && id >= 9000) got.set(id, event.data.text);
         if (got.size === texts.length) done([...got.keys()].sort().map((k) => got.get(k)));
       });
       texts.forEach((text, i) => window.postMessage({ __vesmaroCall: 9000 + i, text }, '*'));`,
    );
    expect(answers).toHaveLength(9);
    for (const a of answers) {
      const parsed = JSON.parse(a);
      expect(parsed.ok).toBe(false);
      expect(typeof parsed.value).toBe('string');
    }
    const big = await app.session.executeAsync<{ ok: boolean }>(
      `const done = arguments[0];
       window.__VESMARO_BRIDGE__.invoke('plugin:event|emit', { event: 'big', payload: 'a'.repeat(16 * 1024 * 1024) })
         .then(() => done({ ok: true }), (e) => done({ ok: false, e }));`,
    );
    expect(big.ok).toBe(true);
    expect(await app.invoke('plugin:app|version')).toEqual({ ok: true, value: '0.1.2' });
  });

  it('keeps the page token out of page script and answers no frame', async () => {
    // A trap on Object.prototype.toJSON sees every object the page's script serialises during a call.
    const seen = await app.session.executeAsync<{ keys: string[]; version: unknown }>(
      `const done = arguments[0];
       const keys = [];
       Object.defineProperty(Object.prototype, 'toJSON', { configurable: true, writable: true, value: function () {
         for (const key of Object.keys(this)) keys.push(key);
         return this;
       } });
       window.__VESMARO_BRIDGE__.invoke('plugin:app|version').then((version) => {
         delete Object.prototype.toJSON;
         done({ keys, version });
       }, (error) => { delete Object.prototype.toJSON; done({ keys, version: 'failed: ' + error }); });`,
    );
    expect(seen.version).toBe('0.1.2');
    expect(seen.keys).toContain('command');
    expect(seen.keys).not.toContain('token');

    // A frame has no message handler, and a call it posts to the page is not taken.
    await app.execute(
      `window.__frameAnswers = [];
       window.addEventListener('message', (event) => { if (event.data && event.data.__vesmaroAnswer === 4242) window.__frameAnswers.push(event.data.text); });
       const frame = document.createElement('iframe');
       frame.id = 'e2e-frame';
       document.body.appendChild(frame);
       return true;`,
    );
    const frame = await app.session.find('#e2e-frame');
    await app.session.switchToFrame(frame);
    try {
      expect(
        await app.session.execute(
          `return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vesmaro)`,
        ),
      ).toBe('undefined');
      await app.session.execute(
        `parent.postMessage({ __vesmaroCall: 4242, text: JSON.stringify({ command: 'plugin:app|version', args: {} }) }, '*'); return true;`,
      );
    } finally {
      await app.session.switchToFrame(null);
    }
    await new Promise((r) => setTimeout(r, 500));
    expect(await app.execute('document.getElementById("e2e-frame").remove(); return window.__frameAnswers')).toEqual([]);
  });

  it('delivers events to listeners until they unlisten, and messages on channels', async () => {
    const got = await app.session.executeAsync<{ received: unknown[]; channelOk: boolean }>(
      `const done = arguments[0];
       const bridge = window.__VESMARO_BRIDGE__;
       const received = [];
       bridge.listen('e2e://ping', (e) => received.push(e.payload)).then(async (unlisten) => {
         await bridge.invoke('plugin:event|emit', { event: 'e2e://ping', payload: { n: 1 } });
         await bridge.invoke('plugin:event|emit_to', { target: 'main', event: 'e2e://ping', payload: 2 });
         await new Promise((r) => setTimeout(r, 200));
         unlisten();
         await new Promise((r) => setTimeout(r, 50));
         await bridge.invoke('plugin:event|emit', { event: 'e2e://ping', payload: 3 });
         await new Promise((r) => setTimeout(r, 200));
         const channel = new bridge.Channel(() => {});
         const channelOk = JSON.stringify({ c: channel }) === JSON.stringify({ c: { __vesmaroChannel: channel.id } });
         done({ received, channelOk });
       });`,
    );
    expect(got.received).toEqual([{ n: 1 }, 2]);
    expect(got.channelOk).toBe(true);
  });

  it('sends resized and focus-changed events to the page', async () => {
    await app.execute(
      `window.__windowEvents = [];
       for (const name of ['window://resized', 'window://focus-changed'])
         window.__VESMARO_BRIDGE__.listen(name, (e) => window.__windowEvents.push([name, e.payload]));`,
    );
    await new Promise((r) => setTimeout(r, 200));
    const env = { ...process.env, DISPLAY: await ensureDisplay() };
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Vesmaro$'], { env }).toString().trim().split('\n')[0];
    execFileSync('xdotool', ['windowsize', id, '1100', '700'], { env });
    const root = /Window id: (0x[0-9a-f]+)/.exec(execFileSync('xwininfo', ['-root'], { env }).toString())![1];
    execFileSync('xdotool', ['windowfocus', id], { env });
    execFileSync('xdotool', ['windowfocus', String(parseInt(root, 16))], { env });
    await new Promise((r) => setTimeout(r, 300));
    execFileSync('xdotool', ['windowfocus', id], { env });
    await new Promise((r) => setTimeout(r, 1000));
    const events = await app.execute<[string, unknown][]>('return window.__windowEvents');
    const resized = events.filter(([name]) => name === 'window://resized').map(([, p]) => p);
    expect(resized.length).toBeGreaterThan(0);
    expect(resized.at(-1)).toMatchObject({ width: expect.any(Number), height: expect.any(Number) });
    expect((resized.at(-1) as { width: number }).width).toBeLessThan(1280);
    const focus = events.filter(([name]) => name === 'window://focus-changed').map(([, p]) => p);
    expect(focus.slice(-2)).toEqual([false, true]);
  });

  it('carries its own icon, the image the tray shows', async () => {
    const env = { ...process.env, DISPLAY: await ensureDisplay() };
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Vesmaro$'], { env }).toString().trim().split('\n')[0];
    // xprop draws an icon property as a picture unless a format asks for the plain numbers.
    const numbers = ['-f', '_NET_WM_ICON', '32c', ' = $0+\n'];
    const icon = execFileSync('xprop', ['-id', id, ...numbers, '_NET_WM_ICON'], { env }).toString();
    const values = icon
      .slice(icon.indexOf('=') + 1)
      .split(',')
      .map((v) => Number(v.trim()));
    expect(values.slice(0, 2)).toEqual([64, 64]);
    expect(values.length).toBe(2 + 64 * 64);
    // Drawn from the embedded image: opaque in the middle, more than one colour.
    expect(values[2 + 32 * 64 + 32] >>> 24).toBe(255);
    expect(new Set(values.slice(2)).size).toBeGreaterThan(2);
  });

  it('stays on its own pages', async () => {
    const opened = await app.execute<boolean>(`return window.open('http://127.0.0.1:9/') === null`);
    expect(opened).toBe(true);
    await app.execute(`location.href = 'http://127.0.0.1:9/elsewhere'`);
    await new Promise((r) => setTimeout(r, 1000));
    expect(await app.session.url()).toBe(`${APP_ORIGIN}/`);
    expect(await app.execute(`return typeof window.__VESMARO_BRIDGE__`)).toBe('object');
  });

  it('hides on a close request and keeps the process', async () => {
    const pid = app.appPid();
    expect(pid).toBeDefined();
    expect(await app.invoke('plugin:window|close')).toEqual({ ok: true, value: null });
    expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: false });
    await new Promise((r) => setTimeout(r, 300));
    expect(isAlive(pid!)).toBe(true);
    expect(await app.invoke('plugin:window|show')).toEqual({ ok: true, value: null });
    expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: true });
  });
});

describe('start-up arguments', () => {
  it.each([
    [['--hidden'], false],
    [['--other', '--hidden', 'x'], false],
    [['--HIDDEN'], true],
    [['--hidden=1'], true],
    [[], true],
  ])('%j leaves the window visible: %s', async (args, visible) => {
    const app = await launchDesktopApp({ serviceOrigin: SERVICE, args });
    try {
      expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: visible });
    } finally {
      await app.close();
    }
  });
});

describe('user data', () => {
  it('keeps local storage across a restart', async () => {
    let app = await launchDesktopApp({ serviceOrigin: SERVICE });
    try {
      await app.execute(`localStorage.setItem('accessToken', 'token-1')`);
      app = await app.restart();
      expect(await app.execute(`return localStorage.getItem('accessToken')`)).toBe('token-1');
    } finally {
      await app.close();
    }
  });
});
