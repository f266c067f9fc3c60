// An installed 0.1.2 build finds 0.1.3 in the release manifest at start-up, downloads it, verifies
// it, replaces its own executable and restarts; the restarted process asks for updates as 0.1.3.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ensureDisplay, repoRoot as root, stopDisplay } from './launch';

interface Logged {
  path: string;
  agent: string;
}

interface ReleaseServer {
  origin: string;
  log: Logged[];
  close(): Promise<void>;
}

function sha256(file: string): string {
  return createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// Serves latest.json and the package, recording who asked for what.
async function startReleaseServer(manifest: (origin: string) => object, pkg: Buffer): Promise<ReleaseServer> {
  const log: Logged[] = [];
  const server = http.createServer((req, res) => {
    log.push({ path: req.url ?? '', agent: String(req.headers['user-agent'] ?? '') });
    if (req.url === '/downloads/desktop/latest.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(manifest(origin)));
    } else if (req.url === '/downloads/desktop/vesmaro-0.1.3-linux-x86_64') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': pkg.length });
      res.end(pkg);
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return { origin, log, close: () => new Promise((resolve) => server.close(() => resolve())) };
}

async function waitFor(check: () => boolean, timeoutMs: number, what: string): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Starts the installed app on the test display with its own D-Bus session and data folders; no
// WebDriver, since the process replaces itself.
function launch(executable: string, endpoint: string, display: string, dataDir: string): ChildProcess {
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    DISPLAY: display,
    XDG_DATA_HOME: path.join(dataDir, 'data'),
    XDG_CACHE_HOME: path.join(dataDir, 'cache'),
    XDG_CONFIG_HOME: path.join(dataDir, 'config'),
    VESMARO_UPDATE_ENDPOINT: endpoint,
    VESMARO_SERVICE_ORIGIN: 'http://127.0.0.1:9',
  };
  delete env.WAYLAND_DISPLAY;
  return spawn('dbus-run-session', ['--', executable], { detached: true, stdio: 'ignore', env });
}

describe('self-update', () => {
  let builds = '';
  let app: ChildProcess | null = null;
  let server: ReleaseServer | null = null;
  let installDir = '';
  let display = '';

  beforeAll(async () => {
    // The suite runner may have built them already, in the background.
    builds =
      process.env.VESMARO_E2E_UPDATE_BUILDS ?? execFileSync(path.join(root, 'scripts/e2e-update-builds.sh'), { encoding: 'utf8' }).trim();
    display = await ensureDisplay();
  }, 900_000);

  afterAll(() => stopDisplay());

  afterEach(async () => {
    if (app?.pid) {
      try {
        process.kill(-app.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    await server?.close();
    if (installDir) fs.rmSync(installDir, { recursive: true, force: true });
  });

  function install(): string {
    installDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vesmaro-installed-'));
    fs.mkdirSync(path.join(installDir, 'app'));
    const exe = path.join(installDir, 'app', 'vesmaro');
    fs.copyFileSync(path.join(builds, 'release-0.1.2/vesmaro-0.1.2-linux-x86_64'), exe);
    fs.chmodSync(exe, 0o755);
    return exe;
  }

  const newBuild = () => path.join(builds, 'release-0.1.3/vesmaro-0.1.3-linux-x86_64');

  it('installs the newer release and restarts as it', async () => {
    const exe = install();
    const signature = fs.readFileSync(`${newBuild()}.minisig`, 'utf8');
    server = await startReleaseServer(
      (origin) => ({
        version: '0.1.3',
        notes: 'End-to-end release',
        pub_date: '2026-12-15T06:00:00Z',
        platforms: {
          'linux-x86_64': { url: `${origin}/downloads/desktop/vesmaro-0.1.3-linux-x86_64`, signature },
        },
      }),
      fs.readFileSync(newBuild()),
    );
    const log = server.log;
    app = launch(exe, `${server.origin}/downloads/desktop/latest.json`, display, installDir);

    await waitFor(() => log.some((r) => r.agent === 'Vesmaro/0.1.3'), 120_000, 'the restarted app to ask as 0.1.3');

    expect(log.map((r) => `${r.agent} ${r.path}`).slice(0, 4)).toEqual([
      'Vesmaro/0.1.2 /downloads/desktop/latest.json',
      'Vesmaro/0.1.2 /downloads/desktop/latest.json',
      'Vesmaro/0.1.2 /downloads/desktop/vesmaro-0.1.3-linux-x86_64',
      'Vesmaro/0.1.3 /downloads/desktop/latest.json',
    ]);
    expect(sha256(exe)).toBe(sha256(newBuild()));
    expect((fs.statSync(exe).mode & 0o777).toString(8)).toBe('755');
    expect(fs.readdirSync(path.dirname(exe))).toEqual(['vesmaro']);
  }, 180_000);

  it('keeps the installed app when the package does not verify', async () => {
    const exe = install();
    const before = sha256(exe);
    // A valid signature, but of the installed build rather than the offered package.
    const signature = fs.readFileSync(path.join(builds, 'release-0.1.2/vesmaro-0.1.2-linux-x86_64.minisig'), 'utf8');
    server = await startReleaseServer(
      (origin) => ({
        version: '0.1.3',
        url: `${origin}/downloads/desktop/vesmaro-0.1.3-linux-x86_64`,
        signature,
      }),
      fs.readFileSync(newBuild()),
    );
    const log = server.log;
    app = launch(exe, `${server.origin}/downloads/desktop/latest.json`, display, installDir);

    await waitFor(() => log.some((r) => r.path.endsWith('-linux-x86_64')), 120_000, 'the package download');
    await new Promise((r) => setTimeout(r, 3000));

    expect(sha256(exe)).toBe(before);
    expect(fs.readdirSync(path.dirname(exe))).toEqual(['vesmaro']);
    expect(log.every((r) => r.agent === 'Vesmaro/0.1.2')).toBe(true);
    expect(app.exitCode).toBeNull();
  }, 180_000);
});
