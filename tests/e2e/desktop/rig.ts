import { afterAll, beforeAll } from 'vitest';
import { startTestService, type RunningService } from '../support/service';
import { stopDisplay } from './launch';

/** Per test file: a fresh local service for the desktop apps it launches; afterwards the virtual display goes too. */
export function useDesktopRig(): { readonly service: RunningService } {
  let service: RunningService | undefined;
  beforeAll(async () => {
    service = await startTestService();
  });
  afterAll(async () => {
    await service?.close();
    stopDisplay();
  });
  return {
    get service() {
      if (!service) throw new Error('the desktop rig has not started');
      return service;
    },
  };
}
