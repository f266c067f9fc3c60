import { describe, expect, it } from 'vitest';
import { join } from 'node:path';
import { loginScenarios, sel, text } from '../scenarios/loginScenarios';
import type { AppDriver, AppLocale } from '../scenarios/driver';
import { screenshotDir } from '../support/paths';
import { useAppHarness } from './appHarness';
import { launchBrowserApp } from './launchBrowserApp';

const harness = useAppHarness();

async function withApp(locale: AppLocale | undefined, run: (app: AppDriver) => Promise<void>, size?: { width: number; height: number }) {
  const app = await launchBrowserApp(harness.chromium.browser, harness.site.origin, {
    serviceOrigin: harness.service.origin,
    locale,
    ...size,
  });
  try {
    await run(app);
  } finally {
    await app.close();
  }
}

describe('login in Chromium', () => {
  for (const scenario of loginScenarios) {
    it(scenario.name, () => withApp(scenario.locale, (app) => scenario.run(app)));
  }
});

describe('login screen layout', () => {
  const sizes = [
    { width: 1280, height: 800 },
    { width: 900, height: 600 },
  ];
  for (const locale of ['en', 'tr'] as const) {
    for (const size of sizes) {
      it(`fits without clipping at ${size.width}x${size.height} in ${locale}`, () =>
        withApp(
          locale,
          async (app) => {
            await app.waitFor(sel.submit, { text: text(locale, 'login.submit.login') });
            await app.screenshot(join(screenshotDir, `login-${locale}-${size.width}x${size.height}.png`));
            // Nothing may stick out of its column, no control may cut its label short,
            // and the page may not scroll sideways.
            const clipped = await app.evaluate<string[]>(`
              const out = [];
              if (document.documentElement.scrollWidth > window.innerWidth) out.push('page scrolls sideways');
              for (const box of document.querySelectorAll('.login-card, .login-hero')) {
                const outer = box.getBoundingClientRect();
                for (const el of box.querySelectorAll('*')) {
                  const r = el.getBoundingClientRect();
                  if (r.width === 0) continue;
                  if (r.left < outer.left - 1 || r.right > outer.right + 1) out.push('outside: ' + (el.className || el.tagName));
                }
              }
              for (const el of document.querySelectorAll('.login-screen .btn, .login-screen .pill, .login-screen .kicker, .login-screen label, .login-screen h1, .login-screen h2')) {
                if (el.scrollWidth > el.clientWidth + 1) out.push('cut: ' + el.textContent);
              }
              const card = document.querySelector('.login-card').getBoundingClientRect();
              const hero = document.querySelector('.login-hero').getBoundingClientRect();
              if (card.left < hero.right - 1 && card.top < hero.bottom - 1) out.push('hero and card overlap');
              return out;`);
            expect(clipped).toEqual([]);
            await app.click(sel.modeSwitch);
            await app.waitFor(sel.cardTitle, { text: text(locale, 'login.title.register') });
            await app.waitFor('.legal-item');
            await app.screenshot(join(screenshotDir, `register-${locale}-${size.width}x${size.height}.png`));
          },
          size,
        ));
    }
  }
});
