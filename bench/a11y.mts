// Accessibility audit: axe-core's violations per view of the app, by impact, in Chromium against a fresh local
// service. `node_modules/.bin/tsx bench/a11y.mts [--details]` from the repository root (builds web/dist when it is
// older than its sources). Goal: no serious or critical violation in any view.
import { startService } from '../devservice/src/index.ts';
import { servicePort, sitePort } from './launch.mts';
import { openSignedIn } from '../tests/e2e/browser/people.ts';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { audit, SIGNED_IN_VIEWS, type Impact, type Violation } from '../tests/e2e/support/a11y.ts';
import { ensureWebBuild } from '../tests/e2e/support/buildWeb.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { webDist } from '../tests/e2e/support/paths.ts';

const details = process.argv.includes('--details');
const IMPACTS: Impact[] = ['critical', 'serious', 'moderate', 'minor'];

ensureWebBuild();
const service = await startService({ port: servicePort(), scenario: 'demo', control: true });
const site = await serveStatic(webDist, undefined, sitePort());
const browser = await launchChromium();
const rows: Array<{ view: string; violations: Violation[] }> = [];

try {
  for (const locale of ['en-US', 'tr-TR']) {
    const context = await browser.newContext({ locale, viewport: { width: 1280, height: 800 } });
    await context.addInitScript(
      ([origin]) => {
        (window as unknown as { __VESMARO_CONFIG__: object }).__VESMARO_CONFIG__ = { serviceOrigin: origin, webOrigin: origin };
      },
      [service.origin],
    );
    const page = await context.newPage();
    await page.goto(`${site.origin}/`);
    await page.locator('.login-card, form').first().waitFor({ timeout: 20_000 });
    rows.push({ view: `login (${locale})`, violations: await audit(page) });
    await context.close();
  }

  const person = await openSignedIn(browser, site.origin, service.origin, 'demo');
  for (const view of SIGNED_IN_VIEWS) {
    try {
      await view.open(person.page);
      await person.page.waitForTimeout(250);
      rows.push({ view: view.name, violations: await audit(person.page, view.scope) });
      await view.close?.(person.page);
    } catch (error) {
      console.log(`${view.name}: could not be opened (${(error as Error).message.split('\n')[0]})`);
    }
  }
  await person.close();
} finally {
  await browser.close();
  await site.close();
  await service.close();
}

const count = (violations: Violation[], impact: Impact) =>
  violations.filter((entry) => entry.impact === impact).reduce((sum, entry) => sum + entry.nodes, 0);
console.log(['view'.padEnd(28), ...IMPACTS.map((impact) => impact.padStart(9))].join(''));
for (const { view, violations } of rows) {
  console.log([view.padEnd(28), ...IMPACTS.map((impact) => String(count(violations, impact)).padStart(9))].join(''));
  if (details)
    for (const entry of violations)
      console.log(`    ${entry.impact} ${entry.id} (${entry.nodes}): ${entry.help} — ${entry.targets.join(' | ')}`);
}
const serious = rows.reduce((sum, row) => sum + count(row.violations, 'serious') + count(row.violations, 'critical'), 0);
console.log(`serious or critical elements in all views: ${serious} (goal 0)`);
