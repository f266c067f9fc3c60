// scratch: screens of the workspace at a few sizes and both languages (not committed)
import { startTestService } from './support/service';
import { serveStatic } from './support/staticServer';
import { webDist } from './support/paths';
import { startChromium } from './browser/launchBrowserApp';
import { openSignedIn, openChannel } from './browser/people';

const tag = process.argv[2] ?? 'before';
const service = await startTestService();
const site = await serveStatic(webDist);
const chromium = await startChromium();
const sizes = [ [1440, 900], [1000, 700], [900, 600] ];
for (const lang of ['en', 'tr']) {
  for (const [width, height] of sizes) {
    const person = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo', { viewport: { width, height } });
    const page = person.page;
    if (lang === 'tr') {
      await page.evaluate(() => { const raw = JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{"state":{},"version":0}'); raw.state.localePreference = 'tr'; localStorage.setItem('vesmaro-settings', JSON.stringify(raw)); });
      await page.reload();
    }
    await openChannel(page, 'Deep Circuit', 'general');
    await page.waitForTimeout(800);
    await page.evaluate(() => { document.querySelector('.workspace-page')!.scrollTop = 0; });
    await page.screenshot({ path: `/tmp/tt/${tag}-${lang}-${width}x${height}-channel.png` });
    await page.locator('.dock-home').click().catch(() => page.locator('[aria-label="Vesmaro home space"], [aria-label="Vesmaro ana alanı"]').first().click());
    await page.waitForTimeout(1200);
    await page.evaluate(() => { document.querySelector('.workspace-page')!.scrollTop = 0; });
    await page.screenshot({ path: `/tmp/tt/${tag}-${lang}-${width}x${height}-home.png` });
    await person.close();
  }
}
await chromium.close(); await site.close(); await service.close();
