import { afterAll, beforeAll } from 'vitest';
import { ensureWebBuild } from '../support/buildWeb';
import { webDist } from '../support/paths';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { startChromium, type BrowserSession } from './launchBrowserApp';

export interface BrowserRig {
  /** The local service (demo world, control interface). */
  readonly service: RunningService;
  /** The built front end on a loopback port. */
  readonly site: StaticSite;
  readonly chromium: BrowserSession;
}

/** Per test file: a fresh local service, the built front end served on loopback and one headless Chromium. */
export function useBrowserRig(): BrowserRig {
  let started: BrowserRig | undefined;
  const need = (): BrowserRig => {
    if (!started) throw new Error('the browser rig has not started');
    return started;
  };

  beforeAll(async () => {
    ensureWebBuild();
    const [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
    started = { service, site, chromium };
  });

  afterAll(async () => {
    await Promise.all([started?.service.close(), started?.site.close(), started?.chromium.close()]);
  });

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
