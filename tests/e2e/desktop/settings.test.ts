import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from '../../../devservice/src/index';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { launchDesktopDriver } from './appDriver';
import { stopDisplay } from './launch';

// The application tab of the settings in the real desktop app: the version, an update check against the local
// service's release folder, and the start-at-login switch creating and removing the autostart entry.

let service: { origin: string; close(): Promise<unknown> };
let releases = '';

const manifest = (version: string) =>
  JSON.stringify({
    version,
    notes: 'Calmer sonar',
    pub_date: '2026-12-15T06:00:00Z',
    platforms: { 'linux-x86_64': { url: 'http://127.0.0.1:9/none', signature: 'none' } },
  });

beforeAll(async () => {
  releases = mkdtempSync(join(tmpdir(), 'vesmaro-releases-'));
  mkdirSync(join(releases, 'desktop'));
  // At start the folder offers the running version, so the start-up check lets the app through.
  writeFileSync(join(releases, 'desktop', 'latest.json'), manifest('0.1.2'));
  service = await startService({ port: 0, scenario: 'demo', control: true, downloadsDir: releases });
});

afterAll(async () => {
  await service?.close();
  if (releases) rmSync(releases, { recursive: true, force: true });
  stopDisplay();
});

describe('the application settings in the desktop app', () => {
  it('shows the version, finds a newer release and switches start at login on and off', async () => {
    const app = await launchDesktopDriver({
      serviceOrigin: service.origin,
      env: { VESMARO_UPDATE_ENDPOINT: `${service.origin}/downloads/desktop/latest.json` },
    });
    try {
      await signIn(app);
      await app.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
      await app.click('.profile-card-controls button', 'Ayarlar');
      await app.click('.settings-nav-item', 'Application');
      await app.waitFor('.settings-updates-version', {
        text: 'Current version v0.1.2. You can check for and install new releases from here.',
      });

      writeFileSync(join(releases, 'desktop', 'latest.json'), manifest('0.1.3'));
      await app.click('.settings-updates-actions button', 'Check for updates');
      await app.waitFor('.settings-update-available .settings-app-row-title', { text: 'Update available: v0.1.3', timeoutMs: 20_000 });
      expect(await app.text('.settings-update-available .settings-app-row-subtitle')).toBe('Published on December 15, 2026. Calmer sonar');
      await app.waitFor('.settings-update-available button', { text: 'Install v0.1.3' });

      const entry = join(app.app.dataDir, 'config', 'autostart');
      const switchOn = `.toggle-switch[aria-label="Launch on system startup"]`;
      await app.waitFor(`${switchOn}[aria-pressed="false"]:not([disabled])`, { timeoutMs: 10_000 });
      await app.click(switchOn);
      await app.waitFor(`${switchOn}[aria-pressed="true"]:not([disabled])`, { timeoutMs: 10_000 });
      await app.waitFor('.toast-success .toast-message', { text: 'Launch on startup is now on' });
      const files = () => (existsSync(entry) ? readdirSync(entry) : []);
      expect(files()).toHaveLength(1);
      const desktopEntry = readFileSync(join(entry, files()[0]), 'utf8');
      expect(desktopEntry).toContain('--hidden');

      await app.click(switchOn);
      await app.waitFor(`${switchOn}[aria-pressed="false"]:not([disabled])`, { timeoutMs: 10_000 });
      expect(files()).toHaveLength(0);
    } finally {
      await app.close();
    }
  }, 180_000);
});

