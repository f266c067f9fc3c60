// The channel timeline and composer in Chromium against the local service: the demo channel's history,
// paging back to the first message, jumping to a quoted message, sending with a mention, a bot command,
// an image seen by a second person, untrusted markup, typing, a new message followed with a glide, edits and reactions arriving, nothing lost
// while one person's connection is away (older messages changed meanwhile included), and a busy open channel cut back while the reader follows its end.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ensureWebBuild } from '../support/buildWeb';
import { startTestService, type RunningService } from '../support/service';
import { serveStatic, type StaticSite } from '../support/staticServer';
import { webDist } from '../support/paths';
import { startChromium, type BrowserSession } from './launchBrowserApp';
import { openChannel, openSignedIn, readerScroll, type Person } from './people';
import { controlRealtime, type RealtimeLink } from './realtimeLink';

let service: RunningService;
let site: StaticSite;
let chromium: BrowserSession;
let demo: Person;
let ayla: Person;
/** Demo's realtime connection, which a test cuts and restores. */
let demoLink: RealtimeLink;
let generalId = '';

interface ServiceMessage {
  id: string;
  content: string;
  authorUsername: string;
  replyTo: { id?: string } | null;
  attachments: { fileName: string; isImage: boolean }[];
  linkPreview: unknown;
}

const control = <T>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);

/** Every message of a channel, oldest first, as the service has them. */
async function allMessages(token: string, channelId: string): Promise<ServiceMessage[]> {
  const out: ServiceMessage[] = [];
  let before: string | null = null;
  for (;;) {
    const query = before ? `?before=${before}&limit=100` : '?limit=100';
    const response = await fetch(`${service.origin}/api/channels/${channelId}/messages${query}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const page = (await response.json()) as { messages: ServiceMessage[]; hasMore: boolean; oldestId: string };
    out.unshift(...page.messages);
    if (!page.hasMore) return out;
    before = page.oldestId;
  }
}

const row = (page: Page, messageId: string) => page.locator(`.message-row[data-message-id="${messageId}"]`);
const rowWithText = (page: Page, text: string) =>
  page.locator('.message-row', { has: page.locator('.message-content', { hasText: text }) });

/** Brings the end of the timeline into view. */
async function toEnd(page: Page): Promise<void> {
  const scroller = page.locator('.timeline-scroller');
  await expect
    .poll(async () => {
      await readerScroll(scroller, { to: await scroller.evaluate((element) => element.scrollHeight) });
      return scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight < 2);
    })
    .toBe(true);
}

async function userId(username: string): Promise<string> {
  return (await control<{ id: string; username: string }[]>('GET', 'users')).find((user) => user.username === username)!.id;
}

/** Waits until the page has drawn two more frames. */
const nextFrames = (page: Page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** Scrolls the timeline up step by step until `found` holds or the top is reached. */
async function scrollUpUntil(page: Page, found: () => Promise<boolean>, maxSteps = 400): Promise<boolean> {
  const scroller = page.locator('.timeline-scroller');
  for (let step = 0; step < maxSteps; step++) {
    if (await found()) return true;
    await readerScroll(scroller, { by: -Math.round((await scroller.evaluate((element) => element.clientHeight)) * 0.8) });
    await page.waitForTimeout(30);
  }
  return found();
}

beforeAll(async () => {
  ensureWebBuild();
  [service, site, chromium] = await Promise.all([startTestService(), serveStatic(webDist), startChromium()]);
  const world = await control<{ servers: { name: string; channels: { id: string; name: string }[] }[] }>('GET', 'world');
  generalId = world.servers.find((server) => server.name === 'Deep Circuit')!.channels.find((channel) => channel.name === 'general')!.id;
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo', {
    prepare: async (context) => {
      demoLink = await controlRealtime(context);
    },
  });
  ayla = await openSignedIn(chromium.browser, site.origin, service.origin, 'ayla');
  await Promise.all([openChannel(demo.page, 'Deep Circuit', 'general'), openChannel(ayla.page, 'Deep Circuit', 'general')]);
}, 120_000);

afterAll(async () => {
  await demo?.close();
  await ayla?.close();
  await Promise.all([service?.close(), site?.close(), chromium?.close()]);
});

describe('the demo channel', () => {
  it('pages back to the first message and keeps the rows in place while older ones arrive', async () => {
    const page = demo.page;
    const history = await allMessages(demo.token, generalId);
    const scroller = page.locator('.timeline-scroller');
    // Older pages take a moment, so the rows can be measured while one is on its way and after it arrived.
    await control('POST', 'delays', { path: `/api/channels/${generalId}/messages`, ms: 250 });
    const topRow = () =>
      page.evaluate(() => {
        const view = document.querySelector('.timeline-scroller')!.getBoundingClientRect();
        const rows = [...document.querySelectorAll<HTMLElement>('.message-row')];
        const first = rows.find((r) => r.getBoundingClientRect().top >= view.top + 60)!;
        return { id: first.dataset.messageId!, top: first.getBoundingClientRect().top };
      });
    let pages = 0;
    let drift = 0;
    while ((await page.locator('.timeline-load-more').count()) > 0 && pages < 20) {
      await readerScroll(scroller, { to: 50 });
      await page.locator('.timeline-loading').waitFor();
      const before = await topRow();
      await page.locator('.timeline-loading').waitFor({ state: 'detached' });
      await nextFrames(page);
      const after = await row(page, before.id).evaluate((element) => element.getBoundingClientRect().top);
      drift = Math.max(drift, Math.abs(after - before.top));
      pages++;
    }
    await control('DELETE', 'delays');
    expect(pages).toBeGreaterThan(3);
    expect(drift).toBeLessThan(4);
    await readerScroll(scroller, { to: 0 });
    await expect.poll(() => row(page, history[0].id).count(), { timeout: 10_000 }).toBe(1);
    expect(await page.locator('.timeline-load-more').count()).toBe(0);
  });

  it('shows grouped messages with a mention, a reply, a link preview and an image', async () => {
    const page = demo.page;
    // Two messages of one author a moment apart form a group under one header.
    const aylaId = await userId('ayla');
    await control('POST', 'messages', { channelId: generalId, authorId: aylaId, content: 'one thought' });
    await control('POST', 'messages', { channelId: generalId, authorId: aylaId, content: 'and another' });
    await toEnd(page);
    await expect.poll(() => rowWithText(page, 'and another').getAttribute('class')).toContain('is-continuation');
    expect(await rowWithText(page, 'one thought').getAttribute('class')).toContain('has-header');
    const seen = new Set<string>();
    const probes: Record<string, string> = {
      mention: '.message-content .mention-pill',
      reply: '.message-reply',
      preview: '.message-bubble .link-preview',
      image: '.attachment-image img',
    };
    const all = await scrollUpUntil(page, async () => {
      for (const [name, selector] of Object.entries(probes)) if ((await page.locator(selector).count()) > 0) seen.add(name);
      return seen.size === Object.keys(probes).length;
    });
    expect([...seen].sort()).toEqual(Object.keys(probes).sort());
    expect(all).toBe(true);
    // Only rows near the view are in the page.
    expect(await page.locator('.message-row').count()).toBeLessThan(80);
  });

  it('jumps from a reply to the quoted message: its window loads, it is centred and highlighted', async () => {
    const history = await allMessages(demo.token, generalId);
    const replies = history.map((message, index) => ({ message, index })).filter(({ message }) => message.replyTo?.id);
    // A reply near the end that quotes a message far back, out of the newest page.
    const far = replies.reverse().find(({ message }) => history.findIndex((m) => m.id === message.replyTo!.id) < history.length - 120);
    expect(far).toBeTruthy();
    const page = ayla.page;
    const quotedId = far!.message.replyTo!.id!;
    await openChannel(page, 'Deep Circuit', 'general');
    const found = await scrollUpUntil(page, async () => (await row(page, far!.message.id).count()) > 0);
    expect(found).toBe(true);
    // Every highlighted row is noted on each frame, so a busy machine cannot make the test miss the mark.
    await page.evaluate(() => {
      const seen = new Set<string>();
      (window as unknown as { __highlighted: Set<string> }).__highlighted = seen;
      const note = () => {
        for (const element of document.querySelectorAll<HTMLElement>('.message-row.is-highlighted')) seen.add(element.dataset.messageId!);
        requestAnimationFrame(note);
      };
      note();
    });
    await row(page, far!.message.id).locator('button.message-reply').click();
    const target = row(page, quotedId);
    await expect
      .poll(() => page.evaluate((id) => (window as unknown as { __highlighted: Set<string> }).__highlighted.has(id), quotedId), {
        timeout: 10_000,
      })
      .toBe(true);
    await expect
      .poll(() =>
        target.evaluate((element) => {
          const box = element.getBoundingClientRect();
          const view = document.querySelector('.timeline-scroller')!.getBoundingClientRect();
          return Math.abs(box.top + box.height / 2 - (view.top + view.height / 2)) < view.height / 4;
        }),
      )
      .toBe(true);
    // The highlight goes after a while.
    await expect.poll(() => target.evaluate((element) => element.classList.contains('is-highlighted')), { timeout: 6000 }).toBe(false);
  });
});

describe('sending', () => {
  beforeEach(() => Promise.all([toEnd(demo.page), toEnd(ayla.page)]));

  it('sends a mention chosen from the suggestions as a token, shown by name to the other person', async () => {
    const input = demo.page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('Look here @ay');
    await demo.page
      .getByRole('listbox', { name: 'Etiketleme önerileri' })
      .getByRole('option', { name: /Ayla Kaya/ })
      .waitFor();
    await input.press('Enter');
    await input.pressSequentially('when you can');
    await input.press('Enter');
    const seen = rowWithText(ayla.page, 'when you can');
    await seen.waitFor({ timeout: 10_000 });
    expect(await seen.locator('.mention-pill').textContent()).toBe('@Ayla Kaya');
    const stored = (await allMessages(demo.token, generalId)).at(-1)!;
    expect(stored.content).toMatch(/^Look here <@[0-9a-f-]{36}> when you can$/);
  });

  it('runs /roll 20 and shows the bot answer', async () => {
    const before = (await allMessages(demo.token, generalId)).length;
    const input = demo.page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('/rol');
    await demo.page.getByRole('listbox', { name: 'Slash command suggestions' }).getByRole('option').first().waitFor();
    await input.press('Enter');
    await input.pressSequentially('20');
    await demo.page.locator('.resolved-command').waitFor();
    await input.press('Enter');
    await expect.poll(async () => (await allMessages(demo.token, generalId)).length, { timeout: 10_000 }).toBeGreaterThan(before);
    const answer = (await allMessages(demo.token, generalId)).at(-1)!;
    expect(answer.authorUsername).toBe('vesbot');
    await row(demo.page, answer.id).waitFor({ timeout: 10_000 });
    expect(await row(demo.page, answer.id).locator('.message-author').textContent()).toBe('Vesmaro Bot');
  });

  it('sends an image that the other person sees', async () => {
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAKElEQVR4nGNkYPj/n4EIwESMolGFowpHFY4qHFU4qnBU4ajCUYUjSCEAPIoDH3V2DmYAAAAASUVORK5CYII=',
      'base64',
    );
    await demo.page.locator('.composer input[type=file]').setInputFiles({ name: 'tide-chart.png', mimeType: 'image/png', buffer: png });
    await demo.page.locator('.pending-attachment').waitFor();
    const input = demo.page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('chart attached');
    await input.press('Enter');
    const seen = rowWithText(ayla.page, 'chart attached');
    await seen.waitFor({ timeout: 15_000 });
    const image = seen.locator('.attachment-image img');
    await expect
      .poll(() => image.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth), { timeout: 10_000 })
      .toBe(16);
    expect(await seen.locator('.attachment-name').textContent()).toBe('tide-chart.png');
    expect(await demo.page.locator('.pending-attachment').count()).toBe(0);
    // The preview dialog opens on a click and closes with Escape.
    await seen.locator('.attachment-image').click();
    const dialog = ayla.page.getByRole('dialog', { name: 'tide-chart.png preview' });
    await dialog.waitFor();
    await ayla.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  it('shows markup in a message as text', async () => {
    let alerted = false;
    ayla.page.on('dialog', (dialog) => {
      alerted = true;
      void dialog.dismiss();
    });
    const markup = '<img src=x onerror=alert(1)>';
    const input = demo.page.locator('.composer-input');
    await input.click();
    await input.fill(markup);
    await input.press('Enter');
    const seen = ayla.page.locator('.message-content', { hasText: markup });
    await seen.waitFor({ timeout: 10_000 });
    expect(await seen.locator('img').count()).toBe(0);
    await ayla.page.waitForTimeout(300);
    expect(alerted).toBe(false);
  });
});

describe('realtime in the open channel', () => {
  beforeEach(() => Promise.all([toEnd(demo.page), toEnd(ayla.page)]));

  it('shows who is typing and lets it expire', async () => {
    const input = ayla.page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('thinking');
    const line = demo.page.locator('.typing-text');
    await expect.poll(() => line.textContent(), { timeout: 5000 }).toBe('Ayla Kaya is typing...');
    await line.waitFor({ state: 'detached', timeout: 6000 });
    await input.fill('');
  });

  it('follows a message arriving at the end with the list gliding into place, and rests at the end', async () => {
    const page = demo.page;
    await toEnd(page);
    await nextFrames(page);
    // The list's content, watched every frame from before the message arrives: the offsets it is drawn from.
    await page.evaluate(() => {
      const content = document.querySelector('.timeline-scroller')!.firstElementChild!;
      const seen: string[] = [];
      (window as unknown as { __glides: string[] }).__glides = seen;
      const started = performance.now();
      const look = () => {
        for (const animation of content.getAnimations()) {
          seen.push(String((animation.effect as KeyframeEffect).getKeyframes()[0].transform));
        }
        if (performance.now() - started < 8000) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    const { id } = await control<{ id: string }>('POST', 'messages', {
      channelId: generalId,
      authorId: await userId('ayla'),
      content: 'glides in',
    });
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { __glides: string[] }).__glides[0] ?? ''), { timeout: 10_000 })
      .toMatch(/^translateY\(\d+(\.\d+)?px\)$/);
    // Once the glide is over the content is drawn where the list is: the new row whole at the foot of the view.
    await expect
      .poll(
        () =>
          row(page, id).evaluate((element) => {
            const scroller = document.querySelector('.timeline-scroller')!;
            const box = element.getBoundingClientRect();
            const view = scroller.getBoundingClientRect();
            const still = scroller.firstElementChild!.getAnimations().length === 0;
            // The foot of the list (8 px) and the list's own rounding lie under the last row.
            return still && box.top >= view.top && box.bottom <= view.bottom + 1 && view.bottom - box.bottom < 16;
          }),
        { timeout: 10_000 },
      )
      .toBe(true);
  });

  it('brings an edit and a reaction to the other person', async () => {
    const input = ayla.page.locator('.composer-input');
    await input.click();
    await input.pressSequentially('first version');
    await input.press('Enter');
    const mine = rowWithText(demo.page, 'first version');
    await mine.waitFor({ timeout: 10_000 });
    const messageId = (await mine.getAttribute('data-message-id'))!;
    // The composer empties once the service has taken the message (a failed send keeps the text).
    await expect.poll(() => input.inputValue(), { timeout: 10_000 }).toBe('');

    // Arrow up in the empty composer edits the last own message.
    await input.press('ArrowUp');
    const editor = ayla.page.locator('.message-editor-input');
    await editor.waitFor();
    await editor.fill('second version');
    await editor.press('Enter');
    await expect
      .poll(() => row(demo.page, messageId).locator('.message-content').textContent(), { timeout: 10_000 })
      .toBe('second version Edited');

    await fetch(`${service.origin}/api/channels/${generalId}/messages/${messageId}/reactions/me`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${demo.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ unicodeEmoji: '🔥' }),
    });
    await expect.poll(() => row(ayla.page, messageId).locator('.reaction-pill').textContent(), { timeout: 10_000 }).toBe('🔥1');
  });

  it('has every message on screen, in order and once, after the connection was away for a few seconds', async () => {
    await demoLink.cut();
    await demo.page.locator('.connection-banner').waitFor({ timeout: 5000 });
    // Ayla writes three messages while demo's connection is away: she sees them, demo does not yet.
    const contents = ['away one', 'away two', 'away three'];
    const input = ayla.page.locator('.composer-input');
    await input.click();
    for (const content of contents) {
      await input.fill(content);
      await input.press('Enter');
      await rowWithText(ayla.page, content).waitFor({ timeout: 10_000 });
    }
    expect(await rowWithText(demo.page, 'away ').count()).toBe(0);

    demoLink.restore();
    await demo.page.locator('.connection-banner').waitFor({ state: 'detached', timeout: 20_000 });
    await rowWithText(demo.page, 'away three').waitFor({ timeout: 10_000 });
    const shown = await demo.page
      .locator('.message-row .message-content')
      .evaluateAll((elements) => elements.map((element) => element.textContent ?? '').filter((text) => text.startsWith('away ')));
    expect(shown).toEqual(contents);
    expect(demoLink.opened).toBe(2);
  });

  it('shows the edit, the reaction and the deletion of older messages made while away, and stays at the end', async () => {
    // A reader with a tall window: more than a page of rows on screen without scrolling (paging back would
    // fetch older messages afresh and hide what the catch-up missed).
    let link!: RealtimeLink;
    const reader = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo', {
      viewport: { width: 1280, height: 2600 },
      prepare: async (context) => {
        link = await controlRealtime(context);
      },
    });
    try {
      const page = reader.page;
      await openChannel(page, 'Deep Circuit', 'general');
      const aylaId = await userId('ayla');
      const post = async (content: string) =>
        (await control<{ id: string }>('POST', 'messages', { channelId: generalId, authorId: aylaId, content })).id;
      const [edited, reacted, deleted] = [
        await post('older, to be edited'),
        await post('older, to be reacted to'),
        await post('older, to be deleted'),
      ];
      // More than a page after them: the newest page alone does not reach back to them.
      const after: string[] = [];
      for (let n = 1; n <= 52; n++) after.push(await post(`after them ${n}`));
      await row(page, after[after.length - 1]).waitFor({ timeout: 10_000 });
      await toEnd(page);
      await row(page, edited).waitFor();

      await link.cut();
      await page.locator('.connection-banner').waitFor({ timeout: 5000 });
      const asAyla = (method: string, path: string, body?: unknown) =>
        fetch(`${service.origin}/api/channels/${generalId}/messages/${path}`, {
          method,
          headers: { Authorization: `Bearer ${ayla.token}`, 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
        }).then((response) => expect(response.ok).toBe(true));
      await asAyla('PATCH', edited, { content: 'edited while away' });
      await asAyla('PUT', `${reacted}/reactions/me`, { unicodeEmoji: '🔥' });
      await asAyla('DELETE', deleted);
      const newest = await post('written while away');

      link.restore();
      await page.locator('.connection-banner').waitFor({ state: 'detached', timeout: 20_000 });
      // The reader was at the end and still is, with the newest message in view.
      await expect
        .poll(
          () =>
            row(page, newest)
              .evaluate((element) => {
                const box = element.getBoundingClientRect();
                const view = document.querySelector('.timeline-scroller')!.getBoundingClientRect();
                return box.bottom <= view.bottom + 1 && box.top >= view.top;
              })
              .catch(() => false),
          { timeout: 10_000 },
        )
        .toBe(true);
      await nextFrames(page);
      expect(
        await page.locator('.timeline-scroller').evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight),
      ).toBeLessThan(120);

      // Further up on the same screen: the older messages as the service has them now.
      await expect
        .poll(() => row(page, edited).locator('.message-content').textContent(), { timeout: 10_000 })
        .toBe('edited while away Edited');
      await expect.poll(() => row(page, reacted).locator('.reaction-pill').textContent(), { timeout: 10_000 }).toBe('🔥1');
      // The rows around the deleted one are drawn, and it is not among them.
      expect(await row(page, after[0]).count()).toBe(1);
      expect(await row(page, deleted).count()).toBe(0);
    } finally {
      await reader.close();
    }
  });
});

describe('a busy channel left open', () => {
  it('is cut back while the reader follows the end, keeps the newest messages in view and pages the rest back in order', async () => {
    // A reader whose open history is cut back past 60 messages to the newest 40.
    const reader = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo', {
      config: { openHistoryBound: { limit: 60, keep: 40 } },
    });
    try {
      const page = reader.page;
      await openChannel(page, 'Deep Circuit', 'general');
      await toEnd(page);
      const before = await allMessages(demo.token, generalId);
      // The oldest message of the newest page the reader loaded.
      const pageOldest = before.length - 50;
      const aylaId = await userId('ayla');
      const scroller = page.locator('.timeline-scroller');
      for (let n = 1; n <= 25; n++) {
        const posted = await control<{ id: string }>('POST', 'messages', {
          channelId: generalId,
          authorId: aylaId,
          content: `stream ${n}`,
        });
        // The newest message comes into view and the view stays at the end.
        await expect
          .poll(() =>
            row(page, posted.id)
              .evaluate((element) => {
                const box = element.getBoundingClientRect();
                const view = document.querySelector('.timeline-scroller')!.getBoundingClientRect();
                return box.bottom <= view.bottom + 1 && box.top >= view.top;
              })
              .catch(() => false),
          )
          .toBe(true);
      }
      expect(await scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight)).toBeLessThan(120);

      // Up from the end: every drawn stretch of rows is a run of the channel without gaps or repeats, and the
      // messages let go come back from the service.
      const history = await allMessages(demo.token, generalId);
      const place = new Map(history.map((message, index) => [message.id, index]));
      await control('DELETE', 'requests');
      const broken: string[] = [];
      const reached = await scrollUpUntil(page, async () => {
        const shown = await page
          .locator('.timeline-scroller .message-row')
          .evaluateAll((rows) => rows.map((r) => (r as HTMLElement).dataset.messageId!));
        for (let i = 1; i < shown.length; i++) {
          if (place.get(shown[i]) !== place.get(shown[i - 1])! + 1) broken.push(`${shown[i - 1]} -> ${shown[i]}`);
        }
        return shown.some((id) => place.get(id)! < pageOldest - 10);
      });
      expect(broken).toEqual([]);
      expect(reached).toBe(true);
      // The first page back started from a message newer than the oldest of the page first loaded: the
      // history was cut.
      const pagesBack = (await control<{ query: string }[]>('GET', `requests?path=/api/channels/${generalId}/messages&method=GET`))
        .map((request) => new URLSearchParams(request.query).get('before'))
        .filter((id): id is string => !!id);
      expect(pagesBack.length).toBeGreaterThan(0);
      expect(place.get(pagesBack[0])!).toBeGreaterThan(pageOldest);
    } finally {
      await reader.close();
    }
  });
});
