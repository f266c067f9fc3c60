import { afterAll, beforeAll, describe, it } from 'vitest';
import { loginScenarios } from '../scenarios/loginScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver } from './appDriver';
import { stopDisplay } from './launch';

let service: RunningService;

beforeAll(async () => {
  service = await startTestService();
});

afterAll(async () => {
  await service?.close();
  stopDisplay();
});

describe('login in the desktop app', () => {
  for (const scenario of loginScenarios) {
    it(scenario.name, async () => {
      const app = await launchDesktopDriver({ serviceOrigin: service.origin, locale: scenario.locale });
      try {
        await scenario.run(app);
      } finally {
        await app.close();
      }
    });
  }
});
