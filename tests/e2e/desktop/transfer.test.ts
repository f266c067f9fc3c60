// Attachment transfer, links and the tray in the running app, against the local service.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startService } from '../../../devservice/src/index.ts';
import { type DesktopApp, ensureDisplay, isAlive, launchDesktopApp, repoRoot, stopDisplay } from './launch';
import { saveThroughDialog } from './saveDialog';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface UploadSession {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  publicUrl: string;
}

async function api<T>(origin: string, path: string, token: string | null, body?: unknown): Promise<T> {
  const res = await fetch(`${origin}/api${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
  return (await res.json()) as T;
}

// The session bus of a running app process (it runs inside its own dbus-run-session).
function busOf(pid: number): string {
  const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
  const entry = env.find((e) => e.startsWith('DBUS_SESSION_BUS_ADDRESS='));
  if (!entry) throw new Error('the app has no session bus');
  return entry.slice('DBUS_SESSION_BUS_ADDRESS='.length);
}

function gdbus(address: string, pid: number, path: string, method: string, ...args: string[]): string {
  return execFileSync(
    'gdbus',
    [
      'call',
      '--address',
      address,
      '--dest',
      `org.kde.StatusNotifierItem-${pid}-1`,
      '--object-path',
      path,
      '--method',
      method,
      '--',
      ...args,
    ],
    { encoding: 'utf8' },
  );
}

// Entries of the exported menu as "label enabled toggle" lines, read from GetLayout's text form.
function menuLines(address: string, pid: number): string[] {
  const text = gdbus(address, pid, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '[]');
  const lines: string[] = [];
  for (const m of text.matchAll(/\{([^{}]*'label': <(?:'([^']*)'|"([^"]*)")>[^{}]*)\}/g)) {
    const props = m[1];
    const label = m[2] ?? m[3];
    const enabled = /'enabled': <true>/.test(props) ? 'on' : 'off';
    const toggle = props.match(/'toggle-state': <(\d)>/);
    lines.push([label, enabled, toggle ? (toggle[1] === '1' ? '[x]' : '[ ]') : ''].join(' ').trim());
  }
  return lines;
}

function menuId(address: string, pid: number, label: string): number {
  const text = gdbus(address, pid, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '[]');
  const quoted = label.includes("'") ? `"${label}"` : `'${label}'`;
  const m = text.match(new RegExp(`\\((\\d+), \\{[^{}]*'label': <${quoted}>`));
  if (!m) throw new Error(`no menu entry ${label}`);
  return Number(m[1]);
}

function clickMenu(address: string, pid: number, label: string): void {
  gdbus(address, pid, '/MenuBar', 'com.canonical.dbusmenu.Event', String(menuId(address, pid, label)), 'clicked', '<0>', '0');
}

async function waitFor<T>(what: string, probe: () => Promise<T | undefined> | T | undefined, ms = 15_000): Promise<T> {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

afterAll(() => stopDisplay());

describe('attachments and links in the running app', () => {
  let service: { origin: string; close(): Promise<void> };
  let app: DesktopApp;
  let token: string;
  let channelId: string;
  const work = mkdtempSync(join(tmpdir(), 'vesmaro-transfer-e2e-'));

  beforeAll(async () => {
    service = await startService({ port: 0, scenario: 'demo', control: true });
    // A hand-over that stops fails its upload after a moment here (30 s in use).
    app = await launchDesktopApp({ serviceOrigin: service.origin, env: { VESMARO_STAGED_STALL_MS: '1500' } });
    token = (await api<{ accessToken: string }>(service.origin, '/auth/login', null, { identifier: 'demo', password: 'vesmaro-demo' }))
      .accessToken;
    const servers = await api<{ id: string }[]>(service.origin, '/servers', token);
    const channels = await api<{ id: string; type: string }[]>(service.origin, `/servers/${servers[0].id}/channels`, token);
    channelId = channels.find((c) => c.type === 'text')!.id;
  });
  afterAll(async () => {
    await app?.close();
    await service?.close();
    rmSync(work, { recursive: true, force: true });
  });

  const newSession = (fileName: string, contentType: string, size: number) =>
    api<UploadSession>(service.origin, `/channels/${channelId}/messages/attachments/upload-session`, token, {
      fileName,
      contentType,
      size,
    });

  // The page's script that starts an upload with the file handed over as `encoding`: 'stream' as the composer
  // does (the first piece declares the size, the command starts at once, the rest follows while it sends),
  // 'chained' (whole pieces, each naming the token of the one before), or inline.
  const UPLOAD_SCRIPT = `const [session, bytes, encoding, done] = arguments;
     const whole = new Uint8Array(bytes);
     const post = (address, piece) => fetch(address, { method: 'POST', body: piece }).then((r) => r.ok ? r.json() : Promise.reject(new Error(address + ' ' + r.status)));
     const send = (fileBytes) => window.__VESMARO_BRIDGE__.invoke('upload_presigned_post', { url: session.uploadUrl, fields: session.fields, fileName: 'rapor.bin', fileBytes });
     let upload;
     if (encoding === 'stream') {
       upload = post('/.host/staged-file?size=' + whole.length, whole.slice(0, 40000).buffer).then(async ({ token, append }) => {
         const sent = send({ staged: token });
         await post('/.host/staged-file?append=' + append + '&offset=40000', whole.slice(40000, 60000).buffer);
         await post('/.host/staged-file?append=' + append + '&offset=60000', whole.slice(60000).buffer);
         return sent;
       });
     } else if (encoding === 'chained') {
       upload = post('/.host/staged-file', whole.slice(0, 40000).buffer)
         .then((first) => post('/.host/staged-file?after=' + first.token, whole.slice(40000).buffer))
         .then((last) => send({ staged: last.token }));
     } else if (encoding === 'base64') {
       let s = '';
       for (const b of bytes) s += String.fromCharCode(b);
       upload = send(btoa(s));
     } else {
       upload = send(bytes);
     }
     upload.then(() => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`;

  it.for(['stream', 'chained', 'numbers', 'base64'] as const)(
    'uploads into the storage through the bridge (bytes as %s) and saves it back',
    async (encoding) => {
      const bytes = Array.from({ length: 70_000 }, (_, i) => (i * 7 + (i >> 9)) & 0xff);
      const session = await newSession('rapor.bin', 'application/octet-stream', bytes.length);
      const upload = await app.session.executeAsync<{ ok: boolean; error?: unknown }>(UPLOAD_SCRIPT, [session, bytes, encoding]);
      expect(upload).toEqual({ ok: true });
      const stored = Buffer.from(await (await fetch(session.publicUrl)).arrayBuffer());
      expect(Array.from(stored)).toEqual(bytes);

      // Download it back: the save dialog opens with the proposed name; the "user" types where to save.
      const target = join(work, `back-${encoding}.bin`);
      const pending = app.session.executeAsync<{ ok: boolean; value?: unknown; error?: unknown }>(
        `const [url, done] = arguments;
       window.__VESMARO_BRIDGE__.invoke('download_attachment_to_path', { url, fileName: 'con.bin' })
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        [session.publicUrl],
      );
      await saveThroughDialog(target);
      expect(await pending).toEqual({ ok: true, value: target });
      expect(Array.from(readFileSync(target))).toEqual(bytes);
    },
  );

  it('refuses a piece that continues no staged file, or comes out of order or past the size', async () => {
    const statuses = await app.session.executeAsync<number[][]>(
      `const done = arguments[0];
       const post = (query, length = 2) => fetch('/.host/staged-file' + query, { method: 'POST', body: new Uint8Array(length).buffer }).then((a) => a.status);
       const unknown = '0123456789abcdef0123456789abcdef';
       (async () => {
         const malformed = await Promise.all(['?after=' + unknown, '?after=../x', '?name=a', '?size=-1', '?append=' + unknown, '?append=' + unknown + '&offset=0', '?cancel=' + unknown].map((q) => post(q)));
         const { append } = await fetch('/.host/staged-file?size=10', { method: 'POST', body: new Uint8Array(4).buffer }).then((r) => r.json());
         const order = [];
         for (const [offset, length] of [[0, 2], [6, 2], [4, 2], [6, 5], [6, 1]]) order.push(await post('?append=' + append + '&offset=' + offset, length));
         const tooBig = await post('?size=3', 4);
         done([malformed, order, [tooBig]]);
       })().catch(() => done([]));`,
    );
    expect(statuses).toEqual([
      [404, 400, 400, 400, 400, 404, 404],
      // again from the start, a gap, in order, past the size (the file fails), and then nothing more
      [409, 409, 200, 409, 404],
      [409],
    ]);
  });

  it.for(['stalls', 'is cancelled'] as const)('fails the upload when the hand-over %s', async (ending) => {
    const session = await newSession('halt.bin', 'application/octet-stream', 100_000);
    const started = Date.now();
    const upload = await app.session.executeAsync<{ ok: boolean; error?: unknown }>(
      `const [session, ending, done] = arguments;
       (async () => {
         const { token, append } = await fetch('/.host/staged-file?size=100000', { method: 'POST', body: new Uint8Array(30000).buffer }).then((r) => r.json());
         const sent = window.__VESMARO_BRIDGE__.invoke('upload_presigned_post', { url: session.uploadUrl, fields: session.fields, fileName: 'halt.bin', fileBytes: { staged: token } });
         if (ending === 'is cancelled') await fetch('/.host/staged-file?cancel=' + append, { method: 'POST' });
         return sent;
       })().then(() => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`,
      [session, ending],
    );
    expect(upload).toEqual({ ok: false, error: 'Dosya depolama servisine güvenli bağlantı kurulamadı.' });
    expect(Date.now() - started).toBeLessThan(10_000);
    expect((await fetch(session.publicUrl)).status).toBe(404);
  });

  it.each([
    [
      'upload_presigned_post',
      { url: 'ftp://127.0.0.1/x', fields: {}, fileName: 'a', fileBytes: [1] },
      'Yalnızca http veya https yükleme bağlantıları desteklenir.',
    ],
    ['download_attachment_to_path', { url: 'javascript:alert(1)', fileName: 'a' }, 'Yalnızca http veya https dosyaları indirilebilir.'],
    ['open_external_url', { url: 'javascript:alert(1)' }, 'Yalnızca http veya https bağlantıları açılabilir.'],
    ['open_external_url', { url: 'not a link' }, 'Geçersiz bağlantı.'],
  ])('%s refuses %j', async (command, args, text) => {
    expect(await app.invoke(command, args)).toEqual({ ok: false, error: text });
  });

  it('refuses a 413 from the storage with its own text', async () => {
    const session = await newSession('big.bin', 'application/octet-stream', 10);
    await fetch(`${service.origin}/__control/config`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ uploadLimitBytes: 4 }),
    });
    try {
      const r = await app.invoke('upload_presigned_post', {
        url: session.uploadUrl,
        fields: session.fields,
        fileName: 'big.bin',
        fileBytes: 'AAECAwQFBgc=',
      });
      expect(r).toEqual({ ok: false, error: 'Dosya boyutu izin verilen sınırı aşıyor.' });
    } finally {
      await fetch(`${service.origin}/__control/config`, {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ uploadLimitBytes: 25 * 1024 * 1024 }),
      });
    }
  });
});

describe('the tray in the running app', () => {
  let app: DesktopApp;
  let pid: number;
  let bus: string;
  let stalled: Server;

  beforeAll(async () => {
    app = await launchDesktopApp({ serviceOrigin: 'http://127.0.0.1:4999' });
    pid = app.appPid()!;
    bus = busOf(pid);
    // A storage that takes the request and never answers.
    stalled = createServer(() => {});
    await new Promise<void>((resolve) => stalled.listen(0, '127.0.0.1', resolve));
  });
  afterAll(async () => {
    await app?.close();
    await new Promise((resolve) => stalled.close(resolve));
  });

  it('mirrors the session and sends the presence chosen in the menu', async () => {
    // The root view mirrors its own (signed-out) session once it has rendered; let that land first.
    await waitFor('the login screen', async () =>
      (await app.execute<boolean>("return !!document.querySelector('.login-stage')")) ? true : undefined,
    );
    await sleep(500);
    expect(menuLines(bus, pid)).toEqual([
      "Vesmaro'i Göster on",
      'Durum değiştir off',
      'Çevrim içi on [x]',
      'Dışarıda on [ ]',
      'Meşgul on [ ]',
      'Çevrim dışı on [ ]',
      'Çıkış yap off',
      'Uygulamayı kapat on',
    ]);
    expect(await app.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'idle' })).toEqual({
      ok: true,
      value: null,
    });
    expect(menuLines(bus, pid).slice(1, 7)).toEqual([
      'Durum değiştir on',
      'Çevrim içi on [ ]',
      'Dışarıda on [x]',
      'Meşgul on [ ]',
      'Çevrim dışı on [ ]',
      'Çıkış yap on',
    ]);
    expect((await app.invoke('sync_tray_menu_state', { isAuthenticated: 'yes', presencePreference: 'idle' })).ok).toBe(false);

    await app.execute(
      `window.__trayActions = []; window.__VESMARO_BRIDGE__.listen('vesmaro://tray-action', (e) => window.__trayActions.push(e.payload));`,
    );
    await sleep(200);
    clickMenu(bus, pid, 'Meşgul');
    await waitFor('the presence action', async () =>
      (await app.execute<unknown[]>('return window.__trayActions')).length >= 1 ? true : undefined,
    );
    // The page takes the choice and mirrors it (still signed out, so "Çıkış yap" is off again).
    await waitFor('the page to mirror the choice', () => (menuLines(bus, pid)[4] === 'Meşgul on [x]' ? true : undefined));
    expect(menuLines(bus, pid).slice(1, 7)).toEqual([
      'Durum değiştir off',
      'Çevrim içi on [ ]',
      'Dışarıda on [ ]',
      'Meşgul on [x]',
      'Çevrim dışı on [ ]',
      'Çıkış yap off',
    ]);
    await app.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'dnd' });
    clickMenu(bus, pid, 'Çıkış yap');
    const actions = await waitFor('two tray actions', async () => {
      const got = await app.execute<unknown[]>('return window.__trayActions');
      return got.length >= 2 ? got : undefined;
    });
    expect(actions).toEqual([
      { kind: 'setPresence', presence: 'dnd' },
      { kind: 'logout', presence: null },
    ]);
  });

  it('toggles the window on a primary click', async () => {
    const visible = async () => (await app.invoke('plugin:window|is_visible')).value;
    expect(await visible()).toBe(true);
    gdbus(bus, pid, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitFor('the window to hide', async () => ((await visible()) === false ? true : undefined));
    gdbus(bus, pid, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitFor('the window to show', async () => ((await visible()) === true ? true : undefined));
  });

  it('quits from the menu while an upload is still running', async () => {
    const port = (stalled.address() as AddressInfo).port;
    void app
      .invoke('upload_presigned_post', { url: `http://127.0.0.1:${port}/upload`, fields: {}, fileName: 'a', fileBytes: 'AAAA' })
      .catch(() => {});
    await sleep(500);
    clickMenu(bus, pid, 'Uygulamayı kapat');
    await waitFor('the app to end', () => (isAlive(pid) ? undefined : true), 10_000);
  });
});

describe('quitting from the tray', () => {
  it('ends the process with exit code 0', async () => {
    const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
    expect(existsSync(binary)).toBe(true);
    const data = mkdtempSync(join(tmpdir(), 'vesmaro-quit-'));
    const display = await ensureDisplay();
    const child = spawn('dbus-run-session', ['--', binary, '--hidden'], {
      env: {
        ...process.env,
        DISPLAY: display,
        XDG_DATA_HOME: data,
        XDG_CACHE_HOME: data,
        GDK_BACKEND: 'x11',
        VESMARO_SERVICE_ORIGIN: 'http://127.0.0.1:4999',
      },
      stdio: 'ignore',
    });
    const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
    try {
      const pid = await waitFor('the app process', () => {
        try {
          const out = execFileSync('pgrep', ['-P', String(child.pid), '-x', 'vesmaro'], { encoding: 'utf8' }).trim();
          return out ? Number(out) : undefined;
        } catch {
          return undefined;
        }
      });
      const bus = busOf(pid);
      await waitFor('the tray item', () => {
        try {
          return menuLines(bus, pid).length ? true : undefined;
        } catch {
          return undefined;
        }
      });
      clickMenu(bus, pid, 'Uygulamayı kapat');
      expect(await exited).toBe(0);
    } finally {
      child.kill('SIGKILL');
      rmSync(data, { recursive: true, force: true });
    }
  });
});
