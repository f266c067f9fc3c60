// The text chat as a new user finds it, in Chromium against one local service: the centre and the composer
// at narrow window sizes, a read-only channel, the unread line between two people, the message length
// limit, friend search results that follow the other person's answer, a shared invite link opened in the
// browser, and names that keep their own case in the Turkish interface.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import en from '../../../web/core/i18n/locales/en';
import tr from '../../../web/core/i18n/locales/tr';
import { text } from '../scenarios/loginScenarios';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { webDist } from '../support/paths';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, readerScroll, type Person } from './people';

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let jonas: Person;
let channels: Record<string, string> = {};

const control = <T>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);

/** A signed-in session of a demo user for requests of their own, without a page. */
async function tokenOf(username: string): Promise<string> {
  return (await control<{ accessToken: string }>('POST', 'sessions', { username })).accessToken;
}

async function api<T = unknown>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${answer}`);
  return (answer ? JSON.parse(answer) : null) as T;
}

async function userId(username: string): Promise<string> {
  return (await control<{ id: string; username: string }[]>('GET', 'users')).find((user) => user.username === username)!.id;
}

/** The English text of a key with parameters. */
const english = (key: string, params: Record<string, unknown> = {}) => {
  const value = (en as Record<string, unknown>)[key];
  return typeof value === 'function' ? (value as (p: Record<string, unknown>) => string)(params) : String(value);
};

const composer = (page: Page) => page.locator('.channel-view .composer-input');
const toast = (page: Page, message: string) => page.locator('.toast', { hasText: message });

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  const world = await control<{ servers: { name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world');
  const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
  channels = Object.fromEntries(deep.channels.map((channel) => [channel.name, channel.id]));
  [demo, jonas] = await Promise.all([
    openSignedIn(chromium.browser, site.origin, service.origin, 'demo'),
    openSignedIn(chromium.browser, site.origin, service.origin, 'jonas'),
  ]);
}, 120_000);

afterAll(async () => {
  await Promise.all([demo?.close(), jonas?.close()]);
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('narrow windows', () => {
  /** Boxes of what must stay usable: the message list, the composer and the bottom rail. */
  const boxes = (page: Page, list: string, input: string) =>
    page.evaluate(
      ([listSelector, inputSelector]) => {
        const box = (selector: string) => {
          const found = document.querySelector(selector);
          if (!found) return null;
          const rect = found.getBoundingClientRect();
          return { top: rect.top, bottom: rect.bottom, height: rect.height };
        };
        return {
          list: box(listSelector),
          composer: box(inputSelector),
          rail: box('.workspace-rail .rail-cell'),
          height: window.innerHeight,
        };
      },
      [list, input] as const,
    );

  it.each([
    [1200, 800],
    [1000, 700],
    [900, 600],
  ])('at %ix%i the channel and a direct conversation keep a usable list and a whole composer above the rail', async (width, height) => {
    const page = demo.page;
    await page.setViewportSize({ width, height });
    await openChannel(page, 'Deep Circuit', 'general');
    await page.locator('.workspace-page').evaluate((element) => element.scrollTo(0, 0));
    await expect
      .poll(async () => {
        const seen = await boxes(page, '.timeline-scroller', '.channel-view .composer');
        return (
          !!seen.list &&
          !!seen.composer &&
          !!seen.rail &&
          seen.list.height >= 200 &&
          seen.composer.top >= 0 &&
          seen.composer.bottom <= seen.rail.top &&
          seen.rail.bottom <= seen.height + 1
        );
      })
      .toBe(true);

    await page.locator('.dock-home').click();
    await page.locator('.conversation-composer-input').waitFor();
    await page.locator('.workspace-page').evaluate((element) => element.scrollTo(0, 0));
    await expect
      .poll(async () => {
        const seen = await boxes(page, '.conversation-messages, .conversation-center', '.conversation-composer');
        return !!seen.composer && !!seen.rail && seen.composer.top >= 0 && seen.composer.bottom <= seen.rail.top;
      })
      .toBe(true);
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});

describe('the composer', () => {
  it('takes no text where the person may not write, and says why', async () => {
    await openChannel(jonas.page, 'Deep Circuit', 'announcements');
    const input = composer(jonas.page);
    await expect.poll(() => input.isDisabled()).toBe(true);
    expect(await input.getAttribute('placeholder')).toBe(text('en', 'chat.noSendPermission'));
    expect(await jonas.page.locator('.channel-view .composer-attach').isDisabled()).toBe(true);
    // Where writing is allowed, the same person types as usual.
    await openChannel(jonas.page, 'Deep Circuit', 'general');
    expect(await composer(jonas.page).isDisabled()).toBe(false);
  });

  it('inserts emoji from the picker at the caret and by typing their name', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'off-topic');
    const input = composer(page);
    await input.fill('Launch :rock');
    const suggestions = page.getByRole('listbox', { name: english('chat.emojiSuggestions.aria') });
    await suggestions.getByRole('option', { name: /:rocket:/ }).waitFor();
    await input.press('Tab');
    await expect.poll(() => input.inputValue()).toBe('Launch 🚀');
    // The picker inserts where the caret stands.
    await input.evaluate((element: HTMLTextAreaElement) => element.setSelectionRange(6, 6));
    await page.locator('.channel-view .composer-emoji').click();
    const picker = page.getByRole('dialog', { name: english('chat.emojiPicker.title') });
    await picker.getByRole('searchbox').fill('fire');
    await picker.getByRole('button', { name: english('chat.emojiPicker.insert', { emoji: '🔥' }) }).click();
    await expect.poll(() => input.inputValue()).toBe('Launch🔥 🚀');
    expect(await page.locator('.channel-view .composer-tool', { hasText: 'GIF' }).isDisabled()).toBe(true);
    expect(await page.locator('.channel-view .composer-tool-hint').getAttribute('title')).toBe(english('chat.gifUnavailable'));
    await input.fill('');
  });

  it('counts down near the 4,000-character limit and refuses a longer message before sending it', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'off-topic');
    const input = composer(page);
    await input.fill('x'.repeat(3800));
    await page.locator('.composer-limit', { hasText: english('chat.limit.remaining', { count: '200' }) }).waitFor();
    await input.fill('y'.repeat(4001));
    await page.locator('.composer-limit.is-over', { hasText: english('chat.limit.over', { count: '1' }) }).waitFor();
    await control('DELETE', 'requests');
    await input.press('Enter');
    await toast(page, english('chat.limit.tooLong', { max: '4,000' })).waitFor();
    const sends = (await control<{ path: string; method: string }[]>('GET', 'requests')).filter(
      (entry) => entry.method === 'POST' && entry.path.endsWith('/messages'),
    );
    expect(sends).toEqual([]);
    // The text stays for shortening; at the limit itself it goes.
    expect(await input.inputValue()).toHaveLength(4001);
    await input.press('Backspace');
    await expect.poll(() => page.locator('.composer-limit.is-over').count()).toBe(0);
  });
});

describe('coming back', () => {
  it('returns to the channel last open in a server and to where it was left', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'off-topic');
    await page.locator('.dock-home').click();
    await page.locator('.conversation-composer-input').waitFor();
    await page.locator('.dock-server[aria-label="Deep Circuit"]').click();
    await page.locator('.channel-view .channel-header-name', { hasText: 'off-topic' }).waitFor();
    await page.locator('.dock-server[aria-label="Night Owls"]').click();
    await page.locator('.channel-view .channel-header-name', { hasText: 'late-night-chat' }).waitFor();
    await page.locator('.dock-server[aria-label="Deep Circuit"]').click();
    await page.locator('.channel-view .channel-header-name', { hasText: 'off-topic' }).waitFor();

    // Read further up in #general, away and back: the same messages are in view.
    await openChannel(page, 'Deep Circuit', 'general');
    const scroller = page.locator('.channel-view .timeline-scroller');
    await expect.poll(() => scroller.evaluate((element) => element.scrollHeight > element.clientHeight + 2000)).toBe(true);
    await readerScroll(scroller, { by: -1500 });
    const inView = () =>
      page.evaluate(() => {
        const box = document.querySelector('.channel-view .timeline-scroller')!.getBoundingClientRect();
        return [...document.querySelectorAll<HTMLElement>('.channel-view .message-row')]
          .filter((row) => {
            const r = row.getBoundingClientRect();
            return r.top >= box.top && r.bottom <= box.bottom;
          })
          .map((row) => row.dataset.messageId);
      });
    await page.waitForTimeout(200);
    const before = await inView();
    expect(before.length).toBeGreaterThan(0);
    await openChannel(page, 'Deep Circuit', 'welcome');
    await openChannel(page, 'Deep Circuit', 'general');
    await expect.poll(async () => (await inView()).includes(before[0])).toBe(true);
    expect(await scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight)).toBeGreaterThan(600);
  });
});

describe('the keyboard', () => {
  const focused = (page: Page) =>
    page.evaluate(() => {
      const element = document.activeElement as HTMLElement | null;
      return {
        className: element?.className ?? '',
        region: element?.closest<HTMLElement>('[data-region]')?.dataset.region ?? null,
        id: element?.dataset.messageId ?? null,
      };
    });

  it('reaches the composer in a few steps: the skip link, the list as one Tab stop, arrows between messages, F6 between regions', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'general');
    // The skip link is the first stop of the page and goes to the composer.
    // A click on the title bar puts the start of the Tab order at the top of the page.
    await page.mouse.click(200, 10);
    await page.keyboard.press('Tab');
    expect((await focused(page)).className).toContain('skip-link');
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await focused(page)).className).toContain('composer-input');

    // From the header's search box to the composer: pins, the list, then the composer.
    await page.locator('.channel-view .channel-header input').first().focus();
    let presses = 0;
    while (!(await focused(page)).className.includes('composer-input') && presses < 20) {
      await page.keyboard.press('Tab');
      presses++;
    }
    expect(presses).toBeLessThanOrEqual(5);
    // Back (past the attach button) into the list lands on the list itself; the arrows walk the messages; Tab
    // walks the message's controls.
    await page.keyboard.press('Shift+Tab');
    expect((await focused(page)).className).toContain('composer-attach');
    await page.keyboard.press('Shift+Tab');
    expect((await focused(page)).className).toContain('timeline-scroller');
    await page.keyboard.press('ArrowUp');
    const last = await focused(page);
    expect(last.id).not.toBeNull();
    await page.keyboard.press('ArrowUp');
    const before = await focused(page);
    expect(before.id).not.toBe(last.id);
    await page.keyboard.press('ArrowDown');
    expect((await focused(page)).id).toBe(last.id);
    await page.keyboard.press('Tab');
    const control = await page.evaluate(
      () => (document.activeElement as HTMLElement).closest<HTMLElement>('.message-row')?.dataset.messageId,
    );
    expect(control).toBe(last.id);

    // F6 goes from region to region and around.
    await composer(page).focus();
    const seen: (string | null)[] = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('F6');
      seen.push((await focused(page)).region);
    }
    expect(seen).toEqual(['channels', 'servers', 'members', 'messages', 'composer']);
  });
});

describe('the social center', () => {
  it('shows the friends at a glance, by presence and name, one click from their conversation, with Find user in view', async () => {
    const page = demo.page;
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.locator('.dock-home').click();
    const names = page.locator('.social-friends .social-friend .social-person-name');
    await expect.poll(() => names.allTextContents()).toEqual(expect.arrayContaining(['Ayla Kaya', 'Mert Demir', 'Selin Aydın']));
    const shown = await names.allTextContents();
    // ayla is online, mert idle, selin do-not-disturb.
    expect(shown.indexOf('Ayla Kaya')).toBeLessThan(shown.indexOf('Mert Demir'));
    expect(shown.indexOf('Mert Demir')).toBeLessThan(shown.indexOf('Selin Aydın'));
    const search = page.locator('.social-search-input');
    const [box, panel] = await Promise.all([search.boundingBox(), page.locator('.social-panel-body').boundingBox()]);
    expect(box!.y + box!.height).toBeLessThanOrEqual(Math.min(900, panel!.y + panel!.height));
    await page.locator('.social-friend', { hasText: 'Mert Demir' }).click();
    await page.locator('.conversation-center', { hasText: 'Mert Demir' }).first().waitFor();
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});

describe('drafts', () => {
  it('keep the unsent text and reply of a channel across switches and a reload, and go once sent', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'general');
    const scroller = page.locator('.channel-view .timeline-scroller');
    await expect
      .poll(async () => {
        await readerScroll(scroller, { to: await scroller.evaluate((element) => element.scrollHeight) });
        return scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight < 2);
      })
      .toBe(true);
    const target = page.locator('.channel-view .message-row').last();
    // The list may still settle at its end under the pointer: hovered until the row shows its actions.
    const reply = target.getByRole('button', { name: text('en', 'chat.action.reply') });
    await expect
      .poll(async () => {
        await target.hover();
        return reply.isVisible();
      })
      .toBe(true);
    await reply.click();
    await composer(page).fill('A thought to finish later');
    await openChannel(page, 'Deep Circuit', 'welcome');
    expect(await composer(page).inputValue()).toBe('');
    await openChannel(page, 'Deep Circuit', 'general');
    await expect.poll(() => composer(page).inputValue()).toBe('A thought to finish later');
    await page.locator('.channel-view .reply-bar').waitFor();

    await page.reload();
    await openChannel(page, 'Deep Circuit', 'general');
    await expect.poll(() => composer(page).inputValue()).toBe('A thought to finish later');
    await page.locator('.channel-view .reply-bar').waitFor();
    await composer(page).press('Enter');
    await page.locator('.channel-view .message-row', { hasText: 'A thought to finish later' }).waitFor();
    await page.reload();
    await openChannel(page, 'Deep Circuit', 'general');
    expect(await composer(page).inputValue()).toBe('');
    expect(await page.locator('.channel-view .reply-bar').count()).toBe(0);
  });
});

describe('between two people', () => {
  it('marks the messages ayla wrote while demo was elsewhere when demo opens the channel, and keeps them marked', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'general');
    const ayla = await tokenOf('ayla');
    const lines = ['Unread one', 'Unread two', 'Unread three'];
    for (const content of lines) await api(ayla, 'POST', `/channels/${channels['off-topic']}/messages`, { content });
    const offTopic = page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: /^off-topic$/ }) });
    await expect.poll(() => offTopic.getAttribute('class')).toContain('is-unread');
    await offTopic.click();
    const marked = page.locator('.channel-view .message-row.is-unread-recent');
    await expect.poll(async () => (await marked.allTextContents()).map((row) => lines.find((line) => row.includes(line)))).toEqual(lines);
    // Reading the channel clears it in the service, while the marks stay as long as the channel is shown.
    await expect
      .poll(
        async () =>
          (
            await api<{ channelId: string; unreadCount: number }[]>(
              await tokenOf('demo'),
              'GET',
              `/servers/${await serverIdOf('Deep Circuit')}/read-states`,
            )
          ).find((entry) => entry.channelId === channels['off-topic'])?.unreadCount,
      )
      .toBe(0);
    await page.waitForTimeout(300);
    expect(await marked.count()).toBe(3);
    // Back later, everything is read: no marks.
    await openChannel(page, 'Deep Circuit', 'general');
    await openChannel(page, 'Deep Circuit', 'off-topic');
    await page.locator('.channel-view .message-row', { hasText: 'Unread three' }).waitFor();
    expect(await marked.count()).toBe(0);
  });

  // Right after the list was drawn, as the virtual list still retries its placement at the end while it
  // measures rows: that once pulled the reader back down with it.
  it('offers a bar to the newest when ayla writes while demo reads further up', async () => {
    const page = demo.page;
    await openChannel(page, 'Deep Circuit', 'general');
    const scroller = page.locator('.channel-view .timeline-scroller');
    await expect.poll(() => scroller.evaluate((element) => element.scrollHeight > element.clientHeight + 1500)).toBe(true);
    const fromEnd = () => scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
    await expect
      .poll(async () => {
        // Well away: rows below the view measured anew may take back a good part of a shorter scroll.
        if ((await fromEnd()) < 1000) await readerScroll(scroller, { by: -2500 });
        return fromEnd();
      })
      .toBeGreaterThan(1000);
    await api(await tokenOf('ayla'), 'POST', `/channels/${channels.general}/messages`, { content: 'Written below the fold' });
    const bar = page.locator('.channel-view .timeline-new-bar');
    await bar.getByText(english('chat.newMessages.count', { count: 1 })).waitFor();
    // Still where demo was reading: nothing scrolled by itself.
    expect(await fromEnd()).toBeGreaterThan(600);
    await bar.click();
    await page.locator('.channel-view .message-row', { hasText: 'Written below the fold' }).waitFor();
    await expect.poll(() => bar.count()).toBe(0);
    await expect
      .poll(() => scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight < 120))
      .toBe(true);
  });

  it("updates jonas's search result when demo accepts the request he sent", async () => {
    const page = jonas.page;
    const jonasToken = await tokenOf('jonas');
    await api(jonasToken, 'POST', '/friends/requests', { targetUserId: await userId('demo') });
    await page.locator('.dock-home').click();
    const search = page
      .getByRole('searchbox', { name: text('en', 'social.search.aria') })
      .or(page.getByLabel(text('en', 'social.search.aria')));
    await search.first().fill('demo');
    const result = page.locator(`.social-result[data-user-id="${await userId('demo')}"]`);
    await result.getByRole('button', { name: text('en', 'social.actions.cancel') }).waitFor();
    // demo accepts in another window; jonas's result follows without a new search.
    const demoToken = await tokenOf('demo');
    const overview = await api<{ incomingRequests: { friendshipId: string; user: { username: string } }[] }>(demoToken, 'GET', '/friends');
    const request = overview.incomingRequests.find((entry) => entry.user.username === 'jonas')!;
    await control('DELETE', 'requests');
    await api(demoToken, 'POST', `/friends/requests/${request.friendshipId}/accept`);
    await result
      .getByRole('button', { name: text('en', 'social.actions.startMessage') })
      .or(result.getByRole('button', { name: text('en', 'social.actions.open') }))
      .first()
      .waitFor();
    expect(await result.getByRole('button', { name: text('en', 'social.actions.cancel') }).count()).toBe(0);
    const searches = (await control<{ path: string }[]>('GET', 'requests')).filter((entry) => entry.path === '/api/friends/search');
    expect(searches).toEqual([]);
  });
});

async function serverIdOf(name: string): Promise<string> {
  const world = await control<{ servers: { id: string; name: string }[] }>('GET', 'world');
  return world.servers.find((server) => server.name === name)!.id;
}

describe('a shared invite link in the browser', () => {
  it('opened by a signed-in non-member, leads to Night Owls as the desktop link does', async () => {
    const mert = await openSignedIn(chromium.browser, site.origin, service.origin, 'mert');
    try {
      const page = mert.page;
      await page.locator('.dock-server').first().waitFor({ timeout: 20_000 });
      await page.goto(`${site.origin}/en/invite/nightowls`);
      // The invite may be proposed first; Join goes ahead.
      const proposal = page.getByRole('dialog', { name: /Night Owls/ });
      const opened = page.locator('.server-menu-trigger .server-menu-name', { hasText: 'Night Owls' });
      await proposal.or(opened).first().waitFor({ timeout: 20_000 });
      if (await proposal.isVisible()) await proposal.getByRole('button', { name: /^Join/ }).click();
      await opened.waitFor({ timeout: 20_000 });
      await page.locator('.dock-server[aria-label="Night Owls"]').waitFor();
      expect(new URL(page.url()).pathname).toBe('/');
    } finally {
      await mert.close();
    }
  });
});

describe('the Turkish interface', () => {
  it("shows category and role names as they were written, without the interface's case rules", async () => {
    const page = demo.page;
    await page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{"state":{},"version":0}');
      stored.state.localePreference = 'tr';
      localStorage.setItem('vesmaro-settings', JSON.stringify(stored));
    });
    await page.reload();
    await openChannel(page, 'Deep Circuit', 'general');
    const shown = async (selector: string) =>
      (await page.locator(selector).evaluateAll((found) => found.map((element) => (element as HTMLElement).innerText))).join('|');
    await expect.poll(() => shown('.category-row .category-name')).toContain('Information');
    expect(await shown('.category-row .category-name')).not.toMatch(/İ/);
    await expect.poll(() => shown('.member-group-title')).toMatch(/(^|\|)Admin — 1\|Moderator — 1\|/);
    // The interface's own headings still take the Turkish case rules.
    expect(await shown('.member-group-title')).toContain((tr as Record<string, string>)['members.group.online'].toLocaleUpperCase('tr'));
  });
});
