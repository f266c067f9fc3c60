import { describe, it } from 'vitest';
import { loginScenarios } from '../scenarios/loginScenarios';
import { launchDesktopDriver } from './appDriver';
import { useDesktopRig } from './rig';

const rig = useDesktopRig();

describe('login in the desktop app', () => {
  for (const scenario of loginScenarios) {
    it(scenario.name, async () => {
      const app = await launchDesktopDriver({ serviceOrigin: rig.service.origin, locale: scenario.locale });
      try {
        await scenario.run(app);
      } finally {
        await app.close();
      }
    });
  }
});
