// The Debian package (scripts/package-deb.sh): its checks, its file list and metadata, and the executable
// unpacked from it (dpkg-deb -x, never installed) started under Xvfb, read through WebKit's remote inspector
// because a release build takes no WebDriver session.
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureDisplay, freePort, repoRoot, stopDisplay } from '../desktop/launch';
import { sel, text } from '../scenarios/loginScenarios';
import { inspectPage, type InspectedPage } from './inspector';

const IDENTIFIER = 'com.dorv.vesmaro.beta';
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
// Made by the suite runner (scripts/run-suites.sh package); by hand: scripts/package-deb.sh --out DIR.
const out = process.env.VESMARO_PACKAGE_OUT ?? join(repoRoot, 'test-output', 'package');
const version =
  process.env.VESMARO_PACKAGE_VERSION ??
  readFileSync(join(repoRoot, 'CMakeLists.txt'), 'utf8').match(/project\(vesmaro VERSION (\S+?)[ )]/)![1];
const deb = join(out, `vesmaro_${version}_amd64.deb`);

const run = (command: string, args: string[]) => spawnSync(command, args, { encoding: 'utf8' });
const field = (name: string) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();
const desktopEntry = (root: string) =>
  Object.fromEntries(
    readFileSync(join(root, `usr/share/applications/${IDENTIFIER}.desktop`), 'utf8')
      .split('\n')
      .filter((line) => line.includes('='))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );

let unpacked = '';

beforeAll(() => {
  if (!existsSync(deb)) throw new Error(`no package at ${deb}: run scripts/package-deb.sh --out ${out}`);
  unpacked = mkdtempSync(join(tmpdir(), 'vesmaro-deb-'));
  execFileSync('dpkg-deb', ['-x', deb, unpacked]);
});

afterAll(() => {
  if (unpacked) rmSync(unpacked, { recursive: true, force: true });
  stopDisplay();
});

describe('the Debian package', () => {
  it('passes lintian without an error', () => {
    const result = run('lintian', ['--tag-display-limit', '0', deb]);
    const lines = `${result.stdout}${result.stderr}`.split('\n').filter((line) => /^[EWIXP]: /.test(line));
    console.log(`lintian:\n${lines.join('\n') || '(nothing to say)'}`);
    expect(lines.filter((line) => line.startsWith('E: '))).toEqual([]);
    expect(result.status).toBe(0);
  });

  it('has a desktop entry and AppStream metainfo that validate', () => {
    const entry = run('desktop-file-validate', [join(unpacked, `usr/share/applications/${IDENTIFIER}.desktop`)]);
    expect(`${entry.stdout}${entry.stderr}`).toBe('');
    expect(entry.status).toBe(0);
    const metainfo = run('appstreamcli', ['validate', '--no-net', join(unpacked, `usr/share/metainfo/${IDENTIFIER}.metainfo.xml`)]);
    expect(metainfo.status, metainfo.stdout + metainfo.stderr).toBe(0);
  });

  it('holds exactly the executable, desktop entry, icons, metainfo, man page and documentation', () => {
    const files = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' })
      .split('\n')
      .filter((line) => line.startsWith('-'))
      .map((line) => line.split(/\s+/).slice(5).join(' ').replace(/^\.\//, ''))
      .sort();
    const expected = [
      'usr/bin/vesmaro',
      `usr/share/applications/${IDENTIFIER}.desktop`,
      'usr/share/doc/vesmaro/changelog.gz',
      'usr/share/doc/vesmaro/copyright',
      ...ICON_SIZES.map((size) => `usr/share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png`),
      `usr/share/icons/hicolor/scalable/apps/${IDENTIFIER}.svg`,
      'usr/share/man/man1/vesmaro.1.gz',
      `usr/share/metainfo/${IDENTIFIER}.metainfo.xml`,
    ].sort();
    expect(files).toEqual(expected);
    // Every PNG is drawn at the size its folder names.
    for (const size of ICON_SIZES) {
      const png = readFileSync(join(unpacked, `usr/share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png`));
      expect(png.subarray(1, 4).toString(), `${size} px`).toBe('PNG');
      expect([png.readUInt32BE(16), png.readUInt32BE(20)], `${size} px`).toEqual([size, size]);
    }
  });

  it("runs no maintainer script and depends on its libraries, the voice engine's plugins, the emoji font and the keyring, and recommends what sharing needs", () => {
    const control = execFileSync('sh', ['-c', `dpkg-deb --ctrl-tarfile "${deb}" | tar -t`], { encoding: 'utf8' });
    expect(control.split('\n').filter(Boolean).sort()).toEqual(['./', './control', './md5sums']);
    const depends = field('Depends')
      .split(/,\s*/)
      .map((d) => d.split(' ')[0]);
    for (const name of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libsecret-1-0', 'libsodium23', 'libcurl4']) {
      expect(depends).toContain(name);
    }
    expect(depends.slice(-6)).toEqual([
      'gstreamer1.0-plugins-base',
      'gstreamer1.0-plugins-good',
      'gstreamer1.0-plugins-bad',
      'gstreamer1.0-nice',
      'fonts-noto-color-emoji',
      'gnome-keyring',
    ]);
    expect(field('Recommends').split(/,\s*/)).toEqual(['xdg-utils', 'pulseaudio-utils', 'gstreamer1.0-pipewire']);
    expect(field('Architecture')).toBe('amd64');
  });

  it('makes the installed executable the vesmaro: handler, with the window class of the app', () => {
    const entry = desktopEntry(unpacked);
    expect(entry.Exec).toBe('/usr/bin/vesmaro %u');
    expect(entry.MimeType).toBe('x-scheme-handler/vesmaro;');
    expect(entry.Icon).toBe(IDENTIFIER);
    expect(entry.StartupWMClass).toBe('Vesmaro');
    expect(entry.Categories.split(';')).toContain('InstantMessaging');
    expect(entry.Keywords).toMatch(/chat;/);
  });
});

describe('the executable unpacked from the package', () => {
  let app: ChildProcess | undefined;
  let page: InspectedPage | undefined;
  let home = '';
  let display = '';
  const logs: string[] = [];

  beforeAll(async () => {
    display = await ensureDisplay();
    home = mkdtempSync(join(tmpdir(), 'vesmaro-deb-home-'));
    const port = await freePort();
    const env: Record<string, string> = {
      ...(process.env as Record<string, string>),
      DISPLAY: display,
      HOME: home,
      LANG: 'en_US.UTF-8',
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
    };
    delete env.WAYLAND_DISPLAY;
    app = spawn('dbus-run-session', ['--', join(unpacked, 'usr/bin/vesmaro')], { detached: true, stdio: ['ignore', 'pipe', 'pipe'], env });
    app.stdout!.on('data', (d) => logs.push(String(d)));
    app.stderr!.on('data', (d) => logs.push(String(d)));
    page = await inspectPage(port, 'vesmaro-app://localhost/');
  }, 60_000);

  afterAll(() => {
    page?.close();
    if (app?.pid) {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    if (home) rmSync(home, { recursive: true, force: true });
  });

  const poll = async <T>(what: string, read: () => Promise<T | undefined>, ms = 30_000): Promise<T> => {
    const end = Date.now() + ms;
    for (;;) {
      const value = await read();
      if (value !== undefined) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n${logs.join('')}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  };

  it('starts under Xvfb and shows the login screen', async () => {
    const login = await poll('the login screen', async () => {
      const seen = await page!.evaluate<{ stage: boolean; identifier: boolean; submit: string } | null>(
        `(() => { const s = document.querySelector('${sel.submit}');
          return document.querySelector('${sel.loginStage}') && s
            ? { stage: true, identifier: !!document.querySelector('${sel.identifier}'), submit: s.textContent.trim() } : null; })()`,
      );
      return seen ?? undefined;
    });
    expect(login).toEqual({ stage: true, identifier: true, submit: text('en', 'login.submit.login') });
    // The window is on the display, with the class the desktop entry names for it.
    const windows = spawnSync('xdotool', ['search', '--onlyvisible', '--class', 'Vesmaro'], {
      env: { ...process.env, DISPLAY: display },
      encoding: 'utf8',
    });
    const id = windows.stdout.trim().split('\n')[0];
    expect(id, `no visible window: ${windows.stderr}`).toMatch(/^\d+$/);
    const wmClass = execFileSync('xprop', ['-id', id, 'WM_CLASS'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
    expect(wmClass.trim()).toBe(`WM_CLASS(STRING) = "${IDENTIFIER}", "${desktopEntry(unpacked).StartupWMClass}"`);
  });

  it('has the version of the package and of the release manifest', async () => {
    const running = await page!.evaluate<string>('window.__VESMARO_CONFIG__.version');
    const manifest = JSON.parse(readFileSync(join(out, 'release', 'latest.json'), 'utf8'));
    expect([running, field('Version'), manifest.version]).toEqual([version, version, version]);
    expect(Object.keys(manifest.platforms)).toEqual(['linux-x86_64']);
  });

  it('leaves updates to the package manager and starts at login as the installed executable', async () => {
    const bridge = `window.__VESMARO_BRIDGE__`;
    expect(await page!.evaluate('window.__VESMARO_CONFIG__.bundleType')).toBe('deb');
    expect(await page!.settle(`${bridge}.invoke('plugin:app|bundle_type')`)).toBe('deb');
    await expect(page!.settle(`${bridge}.invoke('check_for_app_update')`)).rejects.toThrow(
      /^Bu kurulum sistemin paket yöneticisiyle güncellenir\.$/,
    );
    await page!.settle(`${bridge}.invoke('plugin:autostart|enable')`);
    const autostart = readFileSync(join(home, 'config', 'autostart', `${IDENTIFIER}.desktop`), 'utf8');
    expect(autostart).toMatch(/^Exec=\/usr\/bin\/vesmaro --hidden$/m);
  });
});
