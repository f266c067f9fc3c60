import { afterAll, beforeAll } from 'vitest';
import { ensureWebBuild } from '../support/buildWeb';
import { webDist } from '../support/paths';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { startChromium, type BrowserSession } from './launchBrowserApp';

// Per test file: a fresh local service, the built front end on a free loopback port and one headless Chromium.

export interface AppHarness {
  readonly service: RunningService;
  readonly site: StaticSite;
  readonly chromium: BrowserSession;
}

export function useAppHarness(): AppHarness {
  let parts: AppHarness | undefined;
  beforeAll(async () => {
    ensureWebBuild();
    const [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
    parts = { service, site, chromium };
  });
  afterAll(async () => {
    await Promise.all([parts?.service.close(), parts?.site.close(), parts?.chromium.close()]);
  });
  const need = () => {
    if (!parts) throw new Error('the app harness is not started');
    return parts;
  };
  return {
    get service() {
      return need().service;
    },
    get site() {
      return need().site;
    },
    get chromium() {
      return need().chromium;
    },
  };
}
