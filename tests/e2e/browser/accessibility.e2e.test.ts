// axe-core on each main view of the app in Chromium (login in both languages, the workspace with a channel,
// the member card, the reaction picker, the pins panel, the notification center, the settings and server
// settings dialogs, the invite and create-or-join dialogs, the social center): no serious or critical
// violation. bench/a11y.mts prints the counts of every impact per view.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { audit, isSerious, SIGNED_IN_VIEWS, type Violation } from '../support/a11y';
import { useAppHarness } from './appHarness';
import { openSignedIn, type Person } from './people';

const harness = useAppHarness();
let demo: Person;

beforeAll(async () => {
  demo = await openSignedIn(harness.chromium.browser, harness.site.origin, harness.service.origin, 'demo');
}, 60_000);

afterAll(() => demo?.close());

const serious = (violations: Violation[]) => violations.filter(isSerious).map((entry) => `${entry.id}: ${entry.targets.join(' | ')}`);

describe('accessibility audit', () => {
  it.each(['en-US', 'tr-TR'])('the login screen in %s', async (locale) => {
    const context = await harness.chromium.browser.newContext({ locale, viewport: { width: 1280, height: 800 } });
    try {
      await context.addInitScript(
        ([origin]) => {
          (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { serviceOrigin: origin, webOrigin: origin };
        },
        [harness.service.origin],
      );
      const page = await context.newPage();
      await page.goto(`${harness.site.origin}/`);
      await page.locator('.login-card, form').first().waitFor({ timeout: 20_000 });
      expect(serious(await audit(page))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  // The views open one after the other on the same page, in the order of the list.
  it.each(SIGNED_IN_VIEWS.map((view) => [view.name, view] as const))('%s', async (_, view) => {
    await view.open(demo.page);
    const found = serious(await audit(demo.page, view.scope));
    await view.close?.(demo.page);
    expect(found).toEqual([]);
  });
});
