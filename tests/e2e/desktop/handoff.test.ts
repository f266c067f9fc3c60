import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { acceptSwitch, expectSwitchDialog, handoffCode, signInAs } from '../scenarios/handoffScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver } from './appDriver';
import { repoRoot, stopDisplay } from './launch';

// A sign-in link of another account, opened while the desktop app runs: the system starts a second
// instance with the link, which hands it to the running one; the running app asks before it switches.

const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
let service: RunningService;

beforeAll(async () => {
  service = await startTestService();
});

afterAll(async () => {
  await service?.close();
  stopDisplay();
});

/** The environment of a running process (its display, session bus and user folders). */
function environmentOf(pid: number): Record<string, string> {
  const env: Record<string, string> = {};
  for (const entry of readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const at = entry.indexOf('=');
    if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  return env;
}

describe('a vesmaro://auth link handed to the running desktop app', () => {
  it('asks before switching to the account of the link, then switches', async () => {
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signInAs(app, 'demo');
      const pid = app.desktopApp().appPid();
      expect(pid).toBeTruthy();
      const code = await handoffCode(service.origin, 'ayla');

      const second = spawnSync(binary, [`vesmaro://auth?code=${code}`], { env: environmentOf(pid!), timeout: 20_000, encoding: 'utf8' });
      expect(second.status).toBe(0);

      await expectSwitchDialog(app, ['Demo Pilot', 'demo'], ['Ayla Kaya', 'ayla']);
      await acceptSwitch(app, 'ayla');
    } finally {
      await app.close();
    }
  });
});
