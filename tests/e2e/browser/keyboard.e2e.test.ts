import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { poll } from '../scenarios/driver';
import { signIn, text } from '../scenarios/loginScenarios';
import { expectDemoWorkspace } from '../scenarios/workspaceScenarios';
import { useAppHarness } from './appHarness';
import { launchBrowserApp, type BrowserAppDriver } from './launchBrowserApp';

// Keyboard only, in one signed-in window of the demo world: every dialog, popover and menu of the workspace opens
// from its control with Enter, takes focus, keeps Tab inside (menus move with the arrows), closes on Escape and
// gives focus back to its control; every control the page offers has a name and a visible focus indicator.

const harness = useAppHarness();
const en = (key: string) => text('en', key);
const LAYER = '[role="dialog"], [role="menu"]';

// Helpers the page runs: an element's accessible name as far as these views give one, and its look in the
// properties a focus indicator changes.
const PAGE_HELPERS = `
  window.__kb = {
    nameOf(el) {
      const label = el.getAttribute('aria-label');
      if (label && label.trim()) return label.trim();
      const ids = el.getAttribute('aria-labelledby');
      if (ids) return ids.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
      if (el.labels && el.labels.length) return [...el.labels].map((l) => l.textContent).join(' ').trim();
      const own = (el.innerText ?? el.textContent ?? '').trim();
      if (own) return own;
      return (el.querySelector('img[alt]')?.getAttribute('alt') ?? el.getAttribute('title') ?? '').trim();
    },
    lookOf(el) {
      const parts = [];
      for (let node = el, depth = 0; node && depth < 3; node = node.parentElement, depth++) {
        const s = getComputedStyle(node);
        parts.push(s.outlineStyle, s.outlineWidth, s.boxShadow, s.borderColor, s.backgroundColor);
      }
      return parts.join('|');
    },
    stops() {
      return [...document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')].filter(
        (el) => !el.matches(':disabled, [tabindex="-1"]') && el.getClientRects().length > 0 && !el.closest('[aria-hidden="true"]'),
      );
    },
  };
`;

let app: BrowserAppDriver;
let page: Page;

beforeAll(async () => {
  app = await launchBrowserApp(harness.chromium.browser, harness.site.origin, { serviceOrigin: harness.service.origin });
  page = app.page;
  await signIn(app);
  await expectDemoWorkspace(app);
  await page.locator('.channel-view .message-row').first().waitFor();
  // Looks are compared at rest: no transition may be half way.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; animation: none !important; }' });
  await page.evaluate(PAGE_HELPERS);
}, 90_000);

afterAll(() => app?.close());

const activeInfo = () =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    const layer = el?.closest('[role="dialog"], [role="menu"]');
    return { className: el?.className.toString() ?? '', inLayer: !!layer, body: el === document.body };
  });

const openerIsFocused = (opener: Locator) => opener.evaluate((el) => el === document.activeElement);

/** Presses Tab until focus is on an element matching `selector` inside `within` (a message row, say). */
async function tabTo(within: Locator, selector: string): Promise<Locator> {
  await within.locator('.message-author').first().focus();
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    if (
      await within
        .locator(selector)
        .evaluate((el) => el === document.activeElement)
        .catch(() => false)
    )
      return within.locator(selector);
  }
  throw new Error(`Tab never reached ${selector}`);
}

/**
 * Tab once around the page (or the open dialog, which keeps Tab inside), from a state where nothing holds focus:
 * each control's look with focus is compared with its look at rest.
 */
async function walkTabStops(): Promise<{ seen: number; faults: string[] }> {
  await page.evaluate(() => {
    const layer = document.querySelector('[aria-modal="true"]') as HTMLElement | null;
    (document.activeElement as HTMLElement | null)?.blur();
    const kb = (window as unknown as { __kb: { lookOf(e: Element): string } }).__kb;
    document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]').forEach((el, index) => {
      el.setAttribute('data-kb-rest', String(index));
      (el as HTMLElement).dataset.kbLook = kb.lookOf(el);
    });
    layer?.focus();
  });
  const faults: string[] = [];
  const seen = new Set<string>();
  for (let i = 0; i < 150; i++) {
    await page.keyboard.press('Tab');
    const step = await page.evaluate(() => {
      const kb = (window as unknown as { __kb: { nameOf(e: Element): string; lookOf(e: Element): string } }).__kb;
      const el = document.activeElement as HTMLElement | null;
      if (!el || el === document.body) return null;
      const what = `${el.tagName.toLowerCase()}.${el.className.toString().split(' ').join('.')}`;
      const rest = el.dataset.kbLook;
      return {
        id: el.dataset.kbRest ?? what,
        what,
        name: kb.nameOf(el),
        changed: rest === undefined || rest !== kb.lookOf(el),
        visible: el.matches(':focus-visible'),
      };
    });
    if (!step) continue;
    if (seen.has(step.id)) break;
    seen.add(step.id);
    if (!step.name) faults.push(`${step.what}: no accessible name`);
    if (!step.visible || !step.changed) faults.push(`${step.what}: no visible focus indicator`);
  }
  return { seen: seen.size, faults };
}

interface LayerCase {
  name: string;
  /** Puts keyboard focus on the control that opens the layer and gives it back. */
  focusOpener: () => Promise<Locator>;
  kind: 'modal' | 'popover' | 'menu';
  /** The layer's accessible name. */
  label: string;
  /** The key that opens it (Enter unless said otherwise; Shift+F10 for context menus). */
  key?: string;
}

const ownMessage = () => page.locator('.channel-view .message-row', { hasText: 'Welcome to Deep Circuit' });
const focusOn = async (selector: string) => {
  const opener = page.locator(selector).first();
  await opener.focus();
  return opener;
};

const CASES: LayerCase[] = [
  { name: 'presence menu', kind: 'menu', label: en('presence.online'), focusOpener: () => focusOn('.presence-button') },
  {
    name: 'server menu',
    kind: 'menu',
    label: 'Deep Circuit',
    focusOpener: () => focusOn('.server-menu-trigger'),
  },
  {
    name: 'notification center',
    kind: 'modal',
    label: en('notifications.center.aria'),
    focusOpener: () => focusOn('.notification-launcher'),
  },
  {
    name: 'settings',
    kind: 'modal',
    label: en('settings.title'),
    focusOpener: () => focusOn(`.profile-card-controls button:text-is("${en('app.profileCard.settings')}")`),
  },
  { name: 'own profile', kind: 'modal', label: 'Demo Pilot', focusOpener: () => focusOn('.profile-card-avatar') },
  { name: 'create or join a server', kind: 'modal', label: en('createServer.modal.createTitle'), focusOpener: () => focusOn('.dock-add') },
  {
    name: 'create channel',
    kind: 'modal',
    label: en('channelSidebar.modal.createChannelTitle'),
    focusOpener: () => focusOn(`.icon-button[aria-label="${en('channelSidebar.toolbar.addChannel')}"]`),
  },
  {
    name: 'server context menu',
    kind: 'menu',
    label: 'Night Owls',
    key: 'Shift+F10',
    focusOpener: () => focusOn('.dock-server[aria-label="Night Owls"]'),
  },
  {
    name: 'channel menu',
    kind: 'menu',
    label: en('channelSidebar.toolbar.channels'),
    key: 'Shift+F10',
    focusOpener: () => focusOn('.channel-row >> nth=1'),
  },
  {
    name: 'member menu',
    kind: 'menu',
    label: en('moderation.menu.aria'),
    key: 'Shift+F10',
    focusOpener: () => focusOn('.member-row >> nth=1'),
  },
  { name: 'member card', kind: 'popover', label: en('members.popout.aria'), focusOpener: () => focusOn('.member-row') },
  // Ayla and Jonas sit in the Lounge (the demo data): the people under a voice channel open the voice member menu and the popout.
  {
    name: 'voice member menu',
    kind: 'menu',
    label: en('moderation.menu.aria'),
    key: 'Shift+F10',
    focusOpener: () => focusOn('.voice-mini-user >> nth=0'),
  },
  { name: 'voice member card', kind: 'popover', label: en('members.popout.aria'), focusOpener: () => focusOn('.voice-mini-user >> nth=0') },
  {
    name: 'reaction picker',
    kind: 'popover',
    label: en('chat.reactionPicker.title'),
    focusOpener: () => tabTo(ownMessage(), '.action-react'),
  },
  { name: 'delete confirmation', kind: 'modal', label: en('chat.action.delete'), focusOpener: () => tabTo(ownMessage(), '.action-delete') },
  {
    name: 'image preview',
    kind: 'modal',
    label: 'screenshot-',
    focusOpener: async () => {
      // #general holds screenshots among its newest messages.
      await page.locator('.channel-row', { hasText: 'general' }).first().click();
      await page.locator('.channel-view .attachment-image').last().waitFor();
      return focusOn('.channel-view .attachment-image >> nth=-1');
    },
  },
  {
    name: 'new group conversation',
    kind: 'modal',
    label: en('app.page.groupModal.title'),
    focusOpener: async () => {
      await page.locator('.dock-home').click();
      return focusOn('.social-create-group');
    },
  },
];

/** Back to Deep Circuit when the home space is shown. */
async function showServer(): Promise<void> {
  if (await page.locator('.workspace-grid.is-server').count()) return;
  await page.locator('.dock-server[aria-label="Deep Circuit"]').click();
  await page.locator('.workspace-grid.is-server').waitFor();
}

describe('keyboard and focus in the workspace', () => {
  it.each(CASES)(
    '$name: opens by keyboard, holds focus, closes on Escape and gives focus back',
    async ({ focusOpener, kind, label, key = 'Enter' }) => {
      const opener = await focusOpener();
      await page.keyboard.press(key);
      const layer = page.locator(LAYER).last();
      await layer.waitFor();
      await poll('focus inside the layer', async () => ((await activeInfo()).inLayer ? true : undefined));

      const shape = await layer.evaluate((el) => ({
        role: el.getAttribute('role'),
        modal: el.getAttribute('aria-modal'),
        name: (window as unknown as { __kb: { nameOf(e: Element): string } }).__kb.nameOf(el),
      }));
      expect(shape.role).toBe(kind === 'menu' ? 'menu' : 'dialog');
      expect(shape.modal).toBe(kind === 'modal' ? 'true' : null);
      expect(shape.name).toContain(label);

      if (kind === 'menu') {
        const first = await activeInfo();
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowUp');
        expect((await activeInfo()).className).toBe(first.className);
        expect((await activeInfo()).inLayer).toBe(true);
      } else {
        const stops = await layer.evaluate(
          (el) => (window as unknown as { __kb: { stops(): Element[] } }).__kb.stops().filter((s) => el.contains(s)).length,
        );
        for (const key of ['Tab', 'Shift+Tab']) {
          for (let i = 0; i <= stops; i++) {
            await page.keyboard.press(key);
            expect((await activeInfo()).inLayer, `${key} #${i + 1} left the layer`).toBe(true);
          }
        }
      }

      await page.keyboard.press('Escape');
      await page.locator(LAYER).waitFor({ state: 'detached' });
      expect(await openerIsFocused(opener)).toBe(true);
    },
  );

  it.each([
    { menu: 'server menu', opener: '.server-menu-trigger', key: 'Enter', entry: en('channelSidebar.serverMenu.settings') },
    { menu: 'member menu', opener: '.member-row >> nth=3', key: 'Shift+F10', entry: en('moderation.menu.timeoutApply') },
  ])(
    'an entry of the $menu opens its dialog by keyboard, and Escape gives focus back to the menu control',
    async ({ opener, key, entry }) => {
      await showServer();
      const trigger = await focusOn(opener);
      await page.keyboard.press(key);
      await page.locator('[role="menu"]').first().waitFor();
      await poll('an entry focused', async () => ((await activeInfo()).inLayer ? true : undefined));
      for (let i = 0; i < 20 && (await page.evaluate(() => document.activeElement?.textContent)) !== entry; i++)
        await page.keyboard.press('ArrowDown');
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(entry);
      await page.keyboard.press('Enter');
      const dialog = page.locator('[role="dialog"][aria-modal="true"]');
      await dialog.waitFor();
      await poll('focus inside the dialog', async () => ((await activeInfo()).inLayer ? true : undefined));
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      expect(await openerIsFocused(trigger)).toBe(true);
    },
  );

  it('reaches every control by Tab, each with a name and a visible focus indicator: channel, pins, search, home space', async () => {
    await showServer();
    const faults: string[] = [];
    const walk = async (where: string) => {
      const result = await walkTabStops();
      expect(result.seen, where).toBeGreaterThan(10);
      faults.push(...result.faults.map((fault) => `${where}: ${fault}`));
    };
    await walk('channel');
    await page.locator('.channel-pins-toggle').click();
    await page.locator('.channel-overlay').waitFor();
    await walk('pins panel');
    await page.locator('.channel-overlay-close').click();
    await page.locator('.channel-overlay').waitFor({ state: 'detached' });
    await page.locator('.channel-search-input').fill('the');
    await page.locator('.channel-overlay').waitFor();
    await walk('search panel');
    await page.locator('.channel-overlay-close').click();
    await page.locator('.dock-home').click();
    await page.locator('.workspace-grid.is-friends').waitFor();
    await walk('home space');
    await page.locator('.dock-server[aria-label="Deep Circuit"]').click();
    await page.locator('.workspace-grid.is-server').waitFor();
    expect(faults).toEqual([]);
  });

  it('does the same in the notification center and on every tab of the settings and the server settings', async () => {
    const faults: string[] = [];
    await page.locator('.notification-launcher').click();
    await page.locator('[role="dialog"][aria-modal="true"]').waitFor();
    const center = await walkTabStops();
    expect(center.seen).toBeGreaterThan(2);
    faults.push(...center.faults.map((fault) => `notification center: ${fault}`));
    await page.keyboard.press('Escape');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });

    const walkTabs = async (openDialog: () => Promise<void>) => {
      await openDialog();
      const dialog = page.locator('[role="dialog"][aria-modal="true"]');
      await dialog.waitFor();
      const tabs = await dialog.locator('[role="tab"]').count();
      expect(tabs).toBeGreaterThan(2);
      for (let i = 0; i < tabs; i++) {
        const tab = dialog.locator('[role="tab"]').nth(i);
        await tab.click();
        await expect.poll(() => tab.getAttribute('aria-selected')).toBe('true');
        await page.locator('[role="tabpanel"], .settings-main').first().waitFor();
        const walk = await walkTabStops();
        expect(walk.seen).toBeGreaterThan(1);
        const tabName = await tab.textContent();
        faults.push(...walk.faults.map((fault) => `${tabName}: ${fault}`));
      }
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    };
    await walkTabs(async () => {
      await page.locator(`.profile-card-controls button:text-is("${en('app.profileCard.settings')}")`).click();
    });
    await walkTabs(async () => {
      await page.locator('.server-menu-trigger').click();
      await page.locator('.menu-item', { hasText: en('channelSidebar.serverMenu.settings') }).click();
    });
    expect(faults).toEqual([]);
  });

  it('names every visible button of the workspace', async () => {
    const unnamed = await page.evaluate(() => {
      const kb = (window as unknown as { __kb: { nameOf(e: Element): string } }).__kb;
      return [...document.querySelectorAll('button, [role="button"], a[href]')]
        .filter((el) => el.getClientRects().length > 0 && !el.closest('[aria-hidden="true"]') && !kb.nameOf(el))
        .map((el) => el.outerHTML.slice(0, 120));
    });
    expect(unnamed).toEqual([]);
  });
});
