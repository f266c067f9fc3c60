import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver } from './appDriver';
import { stopDisplay } from './launch';

// The application tab of the settings in the real desktop app: the version, the update check handed to the
// host, and the start-at-login switch creating and removing the autostart entry.

let service: RunningService;

beforeAll(async () => {
  service = await startTestService();
});

afterAll(async () => {
  await service?.close();
  stopDisplay();
});

describe('the application settings in the desktop app', () => {
  it('shows the version, asks the host for updates and switches start at login on and off', async () => {
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signIn(app);
      await app.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
      // The window's own buttons carry their fixed names.
      for (const name of ['Küçült', 'Kapat']) await app.waitFor(`.desktop-titlebar-control[aria-label="${name}"]`);
      await app.click('.profile-card-controls button', 'Ayarlar');
      await app.click('.settings-nav-item', 'Application');
      await app.waitFor('.settings-updates-version', {
        text: 'Current version v0.1.2. You can check for and install new releases from here.',
        timeoutMs: 20_000,
      });

      // A development build carries no update key, so the host refuses the check and the tab says so.
      await app.click('.settings-updates-actions button', 'Check for updates');
      await app.waitFor('.toast-error .toast-message', { text: 'Update check failed', timeoutMs: 20_000 });
      await app.waitFor('.settings-updates-actions button', { text: 'Check for updates' });

      const entries = join(app.app.dataDir, 'config', 'autostart');
      const files = () => (existsSync(entries) ? readdirSync(entries) : []);
      const toggle = '.toggle-switch[aria-label="Launch on system startup"]';
      await app.waitFor(`${toggle}[aria-pressed="false"]:not([disabled])`, { timeoutMs: 10_000 });
      expect(files()).toEqual([]);
      await app.click(toggle);
      await app.waitFor(`${toggle}[aria-pressed="true"]:not([disabled])`, { timeoutMs: 10_000 });
      await app.waitFor('.toast-success .toast-message', { text: 'Launch on startup is now on' });
      expect(files()).toHaveLength(1);
      expect(readFileSync(join(entries, files()[0]), 'utf8')).toContain('--hidden');

      await app.click(toggle);
      await app.waitFor(`${toggle}[aria-pressed="false"]:not([disabled])`, { timeoutMs: 10_000 });
      expect(files()).toEqual([]);
    } finally {
      await app.close();
    }
  }, 180_000);
});
