import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { acceptSwitch, expectSwitchDialog, handoffCode, signInAs } from '../scenarios/handoffScenarios';
import { launchDesktopDriver } from './appDriver';
import { appEnvironment, repoRoot } from './launch';
import { useDesktopRig } from './rig';

// A sign-in link of another account, opened while the desktop app runs: the system starts a second
// instance with the link, which hands it to the running one; the running app asks before it switches.

const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
const rig = useDesktopRig();

describe('a vesmaro://auth link handed to the running desktop app', () => {
  it('asks before switching to the account of the link, then switches', async () => {
    const app = await launchDesktopDriver({ serviceOrigin: rig.service.origin });
    try {
      await signInAs(app, 'demo');
      const code = await handoffCode(rig.service.origin, 'ayla');

      const second = spawnSync(binary, [`vesmaro://auth?code=${code}`], {
        env: appEnvironment(app.app),
        timeout: 20_000,
        encoding: 'utf8',
      });
      expect(second.status).toBe(0);

      await expectSwitchDialog(app, ['Demo Pilot', 'demo'], ['Ayla Kaya', 'ayla']);
      await acceptSwitch(app, 'ayla');
    } finally {
      await app.close();
    }
  });
});
