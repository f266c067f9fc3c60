// The accessibility audit of the app's views with axe-core, injected into a Chromium page: the views a person
// walks through (login, the workspace with a channel, the member card, the social center, the notification
// center, the settings and server settings dialogs, the create-or-join and invite dialogs, the reaction
// picker), opened one after the other on one signed-in page. The browser scenario and bench/a11y.mts share them.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';

const require = createRequire(import.meta.url);
// Evaluated through the automation channel: the page's content policy allows no injected script tag.
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export type Impact = 'minor' | 'moderate' | 'serious' | 'critical';

export interface Violation {
  id: string;
  impact: Impact;
  help: string;
  /** The first few elements it was found on (selectors). */
  targets: string[];
  nodes: number;
}

/** Runs axe on the page (or inside `scope`) and gives its violations. */
export async function audit(page: Page, scope?: string): Promise<Violation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE);
  // Colours are judged at rest: a panel still fading in has not reached its contrast yet.
  await page
    .waitForFunction(
      () =>
        document
          .getAnimations()
          .every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity),
      undefined,
      { timeout: 3000 },
    )
    .catch(() => undefined);
  return page.evaluate(async (within) => {
    const axe = (
      window as unknown as {
        axe: {
          run(
            context: unknown,
            options: unknown,
          ): Promise<{ violations: Array<{ id: string; impact: string; help: string; nodes: Array<{ target: unknown[] }> }> }>;
        };
      }
    ).axe;
    const context = within ? { include: [[within]] } : document;
    const result = await axe.run(context, { resultTypes: ['violations'] });
    return result.violations.map((entry) => ({
      id: entry.id,
      impact: entry.impact as Impact,
      help: entry.help,
      nodes: entry.nodes.length,
      targets: entry.nodes.slice(0, 3).map((node) => node.target.map(String).join(' ')),
    }));
  }, scope ?? null);
}

export const isSerious = (violation: Violation) => violation.impact === 'serious' || violation.impact === 'critical';

export interface View {
  name: string;
  /** Brings the view on screen; `close` takes it away again afterwards. */
  open(page: Page): Promise<void>;
  close?(page: Page): Promise<void>;
  /** Audits only inside this element (a dialog), else the whole page. */
  scope?: string;
}

const escape = (page: Page) => page.keyboard.press('Escape');

/** A view that is a dialog opened by `opener`, audited inside the dialog and closed with Escape. */
function dialog(name: string, opener: (page: Page) => Promise<unknown>): View {
  return {
    name,
    open: async (page) => {
      await opener(page);
      await page.getByRole('dialog').first().waitFor();
    },
    close: escape,
    scope: '[role="dialog"]',
  };
}

/** The views of a signed-in demo, in the order they are opened. */
export const SIGNED_IN_VIEWS: View[] = [
  {
    name: 'workspace, #general',
    open: async (page) => {
      await page.locator('.dock-server[aria-label="Deep Circuit"]').click({ timeout: 20_000 });
      await page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: /^general$/ }) }).click();
      await page.locator('.channel-view .message-row').first().waitFor({ timeout: 20_000 });
    },
  },
  {
    name: 'member card',
    open: async (page) => {
      await page.locator('.member-row').first().click();
      await page.locator('.member-popout').waitFor();
    },
    close: escape,
    scope: '.member-popout',
  },
  {
    name: 'reaction picker',
    open: async (page) => {
      const row = page.locator('.channel-view .message-row').last();
      await row.hover();
      await row.locator('.action-react').click();
      await page.locator('.reaction-picker').waitFor();
    },
    close: escape,
    scope: '.reaction-picker',
  },
  {
    name: 'pins panel',
    open: async (page) => {
      await page.locator('.channel-view .channel-header .pins-toggle, .channel-view [title="Pinned messages"]').first().click();
      await page.locator('.pins-panel').waitFor();
    },
    close: async (page) => page.locator('.pins-panel .channel-overlay-close, .pins-panel [aria-label="Close pins panel"]').first().click(),
    scope: '.pins-panel',
  },
  dialog('notification center', (page) => page.locator('.notification-launcher').click()),
  dialog('settings dialog', (page) => page.locator('.profile-card button', { hasText: 'Ayarlar' }).first().click()),
  dialog('server settings', async (page) => {
    await page.locator('.server-menu-trigger').click();
    await page.getByRole('menuitem').first().click();
  }),
  dialog('invite dialog', async (page) => {
    await page.locator('.server-menu-trigger').click();
    await page.getByRole('menuitem', { name: 'Create invite' }).click();
  }),
  dialog('create or join a server', (page) => page.locator('.dock-add').click()),
  {
    name: 'social center',
    open: async (page) => {
      await page.locator('.dock-home').click();
      await page.locator('.social-panel').waitFor();
      await page.locator('.conversation-composer-input').waitFor();
    },
  },
];
