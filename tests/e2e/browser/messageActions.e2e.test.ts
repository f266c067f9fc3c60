// Message actions in Chromium against the local service, with two people in the demo #general: demo (owner,
// may manage messages and reactions) and jonas (a plain member). Reactions travel between them and show who
// reacted; pins are found in the pins panel; deleting another person's message needs the right to manage
// messages; a second report is told apart; search finds the pinned checklist, jumps to it and pages to its end.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { useAppHarness } from './appHarness';
import { openChannel, openSignedIn, type Person } from './people';

const harness = useAppHarness();
let demo: Person;
let jonas: Person;
let generalId = '';
const ids: Record<string, string> = {};

const control = <T>(method: string, path: string, body?: unknown) => harness.service.control<T>(method, path, body);

/** Posts a message as `username` and waits until both people see it. */
async function post(username: string, content: string): Promise<string> {
  const message = await control<{ id: string }>('POST', 'messages', { channelId: generalId, authorId: ids[username], content });
  await Promise.all([row(demo.page, message.id).waitFor(), row(jonas.page, message.id).waitFor()]);
  return message.id;
}

const row = (page: Page, messageId: string) => page.locator(`.message-row[data-message-id="${messageId}"]`);
const pill = (page: Page, messageId: string, emoji: string) => row(page, messageId).locator('.reaction-pill', { hasText: emoji });
const toast = (page: Page, text: string) => page.locator('.toast', { hasText: text });

/** Shows a row's action bar and presses one of its buttons (the reactions tray has its own add button). */
async function action(page: Page, messageId: string, name: string): Promise<void> {
  await row(page, messageId).hover();
  await row(page, messageId).getByRole('button', { name, exact: true }).and(page.locator('.message-action')).click();
}

/**
 * Records every row that gets the highlight from now on: the mark lasts a few seconds, which a slow machine
 * can miss between two looks.
 */
async function watchHighlights(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __highlights: string[] }).__highlights = seen;
    const note = () => {
      for (const element of document.querySelectorAll<HTMLElement>('.message-row.is-highlighted')) {
        if (!seen.includes(element.dataset.messageId!)) seen.push(element.dataset.messageId!);
      }
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  });
  return () => page.evaluate(() => (window as unknown as { __highlights: string[] }).__highlights.slice());
}

beforeAll(async () => {
  const world = await control<{ servers: { name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world');
  generalId = world.servers.find((server) => server.name === 'Deep Circuit')!.channels.find((channel) => channel.name === 'general')!.id;
  for (const user of await control<{ id: string; username: string }[]>('GET', 'users')) ids[user.username] = user.id;
  const { site, service, chromium } = harness;
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo');
  jonas = await openSignedIn(chromium.browser, site.origin, service.origin, 'jonas');
  await Promise.all([openChannel(demo.page, 'Deep Circuit', 'general'), openChannel(jonas.page, 'Deep Circuit', 'general')]);
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await jonas?.close();
});

describe('reactions', () => {
  it('travel to the other person, list who reacted and go away again', async () => {
    const messageId = await post('ayla', 'Who is up for a late build?');
    // demo reacts from the action bar's picker; jonas sees it arrive and joins in with the pill.
    await action(demo.page, messageId, 'Add reaction');
    await demo.page.getByRole('button', { name: 'React with 🎉' }).click();
    await expect.poll(() => pill(demo.page, messageId, '🎉').textContent()).toBe('🎉1');
    expect(await pill(demo.page, messageId, '🎉').getAttribute('aria-pressed')).toBe('true');
    await expect.poll(() => pill(jonas.page, messageId, '🎉').textContent()).toBe('🎉1');
    expect(await pill(jonas.page, messageId, '🎉').getAttribute('aria-pressed')).toBe('false');
    await pill(jonas.page, messageId, '🎉').click();
    await expect.poll(() => pill(demo.page, messageId, '🎉').textContent()).toBe('🎉2');

    // The details list both, in the order they reacted.
    await row(demo.page, messageId).getByRole('button', { name: '🎉 tepkisini görüntüle' }).click();
    const dialog = demo.page.locator('.reaction-details-dialog');
    await expect.poll(() => dialog.locator('.reaction-user-name').allTextContents()).toEqual(['Demo Pilot', 'Jonas Berg']);
    await dialog.getByRole('button', { name: 'Remove my reaction' }).click();
    await expect.poll(() => dialog.locator('.reaction-user-name').allTextContents()).toEqual(['Jonas Berg']);
    await dialog.getByRole('button', { name: 'Close', exact: true }).click();

    // Picking the emoji jonas already used takes his reaction away; the pill goes for both.
    await action(jonas.page, messageId, 'Add reaction');
    await jonas.page.getByRole('button', { name: 'React with 🎉' }).click();
    await expect.poll(() => pill(jonas.page, messageId, '🎉').count()).toBe(0);
    await expect.poll(() => pill(demo.page, messageId, '🎉').count()).toBe(0);
  });

  it('offers the server’s custom emoji in the picker', async () => {
    const messageId = await post('ayla', 'Custom emoji time');
    await action(jonas.page, messageId, 'Add reaction');
    const custom = jonas.page.getByRole('group', { name: 'Server emoji selection' });
    await custom.getByRole('button', { name: 'React with vesmaro' }).click();
    await expect.poll(() => row(demo.page, messageId).locator('.reaction-pill img[alt="vesmaro"]').count()).toBe(1);
    expect(await jonas.page.locator('.reaction-picker').count()).toBe(0);
  });
});

describe('deleting and reporting', () => {
  it('deletes another person’s message only with the right to manage messages', async () => {
    const messageId = await post('ayla', 'Delete me if you can');
    await row(jonas.page, messageId).hover();
    await row(jonas.page, messageId).getByRole('button', { name: 'Report message' }).waitFor();
    expect(await row(jonas.page, messageId).getByRole('button', { name: 'Delete message' }).count()).toBe(0);

    await action(demo.page, messageId, 'Delete message');
    const confirm = demo.page.locator('.confirm-dialog');
    await confirm.getByText('Do you want to delete this message?').waitFor();
    await confirm.getByRole('button', { name: 'Delete', exact: true }).click();
    await Promise.all([
      row(demo.page, messageId).waitFor({ state: 'detached' }),
      row(jonas.page, messageId).waitFor({ state: 'detached' }),
    ]);
  });

  it('reports a message once and tells a second report apart', async () => {
    const messageId = await post('ayla', 'Report me twice');
    for (const expected of ['Message reported', 'You already reported this message']) {
      await action(jonas.page, messageId, 'Report message');
      const dialog = jonas.page.locator('.report-dialog');
      await dialog.getByLabel('Reason (optional)').fill('x'.repeat(600));
      expect((await dialog.getByLabel('Reason (optional)').inputValue()).length).toBe(500);
      await dialog.getByRole('button', { name: 'Send report' }).click();
      await toast(jonas.page, expected).waitFor();
      await dialog.waitFor({ state: 'detached' });
    }
  });
});

describe('pins', () => {
  it('pins a message, finds it in the pins panel and jumps to it', async () => {
    const messageId = await post('ayla', 'Pin this build note');
    await expect.poll(() => row(jonas.page, messageId).locator('.action-pin').count()).toBe(0);
    await action(demo.page, messageId, 'Pin message');
    await toast(demo.page, 'Message pinned').waitFor();
    await row(demo.page, messageId).locator('.message-pinned-badge').waitFor();
    await row(jonas.page, messageId).locator('.message-pinned-badge').waitFor();

    await demo.page.getByRole('button', { name: 'Pinned messages' }).click();
    const panel = demo.page.locator('.pins-panel');
    await expect.poll(() => panel.locator('.channel-overlay-line').textContent()).toBe('3 pinned messages');
    // Most recently pinned first; the older pins lie outside the loaded page, and choosing one jumps there.
    expect(await panel.locator('.message-entry').first().getAttribute('data-message-id')).toBe(messageId);
    const older = panel.locator('.message-entry', { hasText: 'The release checklist' });
    const olderId = (await older.getAttribute('data-message-id'))!;
    const highlights = await watchHighlights(demo.page);
    await older.click();
    expect(await panel.count()).toBe(0);
    await expect.poll(highlights, { timeout: 10_000 }).toContain(olderId);
    // The jump stays: once the mark is gone the message is still on screen, not replaced by the newest page.
    await expect.poll(() => demo.page.locator('.message-row.is-highlighted').count(), { timeout: 10_000 }).toBe(0);
    expect(await row(demo.page, olderId).count()).toBe(1);
  });
});

describe('search', () => {
  it('needs three characters before it asks the service', async () => {
    const page = jonas.page;
    await control('DELETE', 'requests');
    await page.getByRole('searchbox', { name: 'Search messages' }).fill('re');
    const panel = page.locator('.search-panel');
    await panel.getByText('The search panel is ready. Add a little more detail to see results.').waitFor();
    expect(await panel.locator('.channel-overlay-line').textContent()).toBe('Type at least 3 characters.');
    const searches = await control<{ path: string }[]>('GET', 'requests');
    expect(searches.filter((request) => request.path.endsWith('/messages/search'))).toEqual([]);
    await panel.getByRole('button', { name: 'Close search panel' }).click();
    expect(await page.getByRole('searchbox', { name: 'Search messages' }).inputValue()).toBe('');
  });

  it('finds the pinned checklist and jumps to it in context', async () => {
    const page = jonas.page;
    await page.getByRole('searchbox', { name: 'Search messages' }).fill('release');
    const panel = page.locator('.search-panel');
    const checklist = panel.locator('.message-entry', { hasText: 'The release checklist: build, sign, upload, announce.' });
    await checklist.waitFor();
    const checklistId = (await checklist.getAttribute('data-message-id'))!;
    const highlights = await watchHighlights(page);
    await checklist.click();
    expect(await panel.count()).toBe(0);
    await expect.poll(highlights, { timeout: 10_000 }).toContain(checklistId);
    // In context: the messages around it are loaded too.
    expect(await page.locator('.message-row').count()).toBeGreaterThan(10);
  });

  it('shows mentions in results by name, not as tokens', async () => {
    const page = jonas.page;
    await page.getByRole('searchbox', { name: 'Search messages' }).fill('voice room is ready');
    const panel = page.locator('.search-panel');
    await panel.locator('.message-entry-text', { hasText: '@Demo Pilot the voice room is ready when you are.' }).waitFor();
    expect(await panel.locator('.message-entry-text', { hasText: '<@' }).count()).toBe(0);
    await panel.getByRole('button', { name: 'Close search panel' }).click();
  });

  it('pages to the end, newest first, with an author filter', async () => {
    const page = demo.page;
    for (let i = 1; i <= 30; i++)
      await control('POST', 'messages', { channelId: generalId, authorId: ids.jonas, content: `Release candidate ${i}` });
    await page.getByRole('searchbox', { name: 'Search messages' }).fill('release candidate');
    const panel = page.locator('.search-panel');
    await expect.poll(() => panel.locator('.message-entry').count()).toBe(25);
    await panel.getByRole('button', { name: 'Load more results' }).click();
    await expect.poll(() => panel.locator('.message-entry').count()).toBe(30);
    expect(await panel.getByRole('button', { name: 'Load more results' }).count()).toBe(0);
    const texts = await panel.locator('.message-entry-text').allTextContents();
    expect(texts[0]).toBe('Release candidate 30');
    expect(texts[29]).toBe('Release candidate 1');
    await panel.getByLabel('Author filter').selectOption({ label: 'Ayla Kaya' });
    await panel.getByText('No messages matched this query.').waitFor();
    await panel.getByRole('button', { name: 'Close search panel' }).click();
  });
});
