// The channel timeline at scale, in Chromium against the local service on loopback. For 1,000 and 10,000
// messages loaded into one channel (seeded through the service's control interface, then paged back in the
// app to the first message): the page's element count, the 95th-percentile frame time while scrolling
// through the history, the JS heap, and the time to show the channel again after another one was open.
// Then the time from pressing Enter in one person's composer to the message on another person's screen.
// Goals: elements independent of the message count (< 5,000), p95 frame < 33 ms, heap < 60 MB at 10,000,
// switch-back < 100 ms (to the newest row visible on screen); send-to-seen median <= 50 ms; <= 20 KB allocated
// per streamed message.
// Run: node_modules/.bin/tsx bench/timeline.mts [--sizes 1000,10000] [--sends 30] [--streamed 40] [--allocators]
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { ensureWebBuild } from '../tests/e2e/support/buildWeb.ts';
import { webDist } from '../tests/e2e/support/paths.ts';
import { startTestService } from '../tests/e2e/support/service.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { openChannel, openSignedIn, readerScroll } from '../tests/e2e/browser/people.ts';
import { ms, percentile } from './stats.mts';

const arg = (name: string, fallback: string) => {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? process.argv[index + 1] : fallback;
};
const sizes = arg('sizes', '1000,10000').split(',').map(Number);
const sends = Number(arg('sends', '30'));
const streamed = Number(arg('streamed', '40'));
/** Lists the functions that allocated most while the messages streamed in (and while idle). */
const allocators = process.argv.includes('--allocators');

/** Opens the app for a demo user; page functions compiled by tsx call its `__name` helper, given here too. */
async function person(username: string) {
  const opened = await openSignedIn(browser, site.origin, service.origin, username);
  const helper = 'window.__name = (f) => f;';
  await opened.context.addInitScript({ content: helper });
  await opened.page.evaluate(helper);
  return opened;
}

ensureWebBuild();
const service = await startTestService();
const site = await serveStatic(webDist);
const browser = await launchChromium(['--js-flags=--expose-gc', '--enable-precise-memory-info']);

function control<T>(method: string, path: string, body?: unknown) {
  return service.control<T>(method, path, body);
}

const users = await control<{ id: string; username: string }[]>('GET', 'users');
const idOf = (name: string) => users.find((user) => user.username === name)!.id;

/** A server of demo and ayla named `name` with `count` messages in #general and a second channel #quiet. */
async function seededServer(name: string, count: number): Promise<string> {
  const created = await control<{ server: { id: string }; channels: { id: string; type: string; name: string }[] }>('POST', 'servers', {
    name,
    ownerUsername: 'demo',
    memberIds: [idOf('ayla')],
  });
  const general = created.channels.find((channel) => channel.type === 'text')!;
  const session = await control<{ accessToken: string }>('POST', 'sessions', { username: 'demo' });
  await fetch(`${service.origin}/api/servers/${created.server.id}/channels`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${session.accessToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'quiet', type: 'text' }),
  });
  await control('POST', 'streams', {
    channelId: general.id,
    authorId: idOf('ayla'),
    ratePerSecond: 1000,
    count,
    prefix: 'Bench message with some words to wrap',
  });
  for (;;) {
    const streams = await control<unknown[]>('GET', 'streams');
    if (streams.length === 0) break;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return general.id;
}

/** Pages back to the first message; answers the seconds it took. */
async function loadEverything(page: Page): Promise<number> {
  const started = Date.now();
  const scroller = page.locator('.timeline-scroller');
  while ((await page.locator('.timeline-load-more, .timeline-loading').count()) > 0) {
    await readerScroll(scroller, { to: 0 });
    await page.waitForTimeout(20);
  }
  return (Date.now() - started) / 1000;
}

/** Frame times while the history is scrolled down from its start with the mouse wheel, one notch a frame. */
async function scrollFrames(page: Page): Promise<number[]> {
  await readerScroll(page.locator('.timeline-scroller'), { to: 0 });
  await page.waitForTimeout(300);
  await page.evaluate(() => {
    const frames: number[] = [];
    let last = performance.now();
    const tick = (now: number) => {
      frames.push(now - last);
      last = now;
      (window as unknown as { __frames: number[] }).__frames = frames;
      if (frames.length < 100_000 && !(window as unknown as { __stop?: boolean }).__stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const box = (await page.locator('.timeline-scroller').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let i = 0; i < 300; i++) {
    await page.mouse.wheel(0, 120);
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(200);
  return page.evaluate(() => {
    (window as unknown as { __stop: boolean }).__stop = true;
    return (window as unknown as { __frames: number[] }).__frames.slice(2);
  });
}

async function heapMb(page: Page): Promise<number> {
  return page.evaluate(async () => {
    (window as unknown as { gc?: () => void }).gc?.();
    await new Promise((resolve) => setTimeout(resolve, 100));
    return (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize / 1024 / 1024;
  });
}

/** Times after the click that brought a channel back: its first row in the page, its newest row visible. */
interface SwitchTimes {
  inPage: number;
  visible: number;
}

/**
 * From the click on the channel to its rows in the page and to its newest row visible on screen, after another
 * channel was shown. Checked every frame: the newest row (the last the list drew) counts once neither it nor an
 * ancestor is hidden and its box lies inside the scroller's and the window's visible area; the virtual list keeps
 * freshly drawn rows hidden until it has placed them, so being in the page says little.
 */
async function switchBack(page: Page, from: string, to: string): Promise<SwitchTimes> {
  const runs: SwitchTimes[] = [];
  for (let run = 0; run < 5; run++) {
    await page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: new RegExp(`^${from}$`) }) }).click();
    await page.locator('.channel-header-name', { hasText: from }).waitFor();
    await page.waitForTimeout(200);
    const target = page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: new RegExp(`^${to}$`) }) });
    const handle = await target.elementHandle();
    runs.push(
      await page.evaluate(
        ([button, name]) =>
          new Promise<SwitchTimes>((resolve, reject) => {
            const start = performance.now();
            let inPage = -1;
            const newestVisible = (): boolean => {
              const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller');
              const rows = scroller?.querySelectorAll<HTMLElement>('.message-row');
              const newest = rows?.[rows.length - 1];
              if (!scroller || !newest) return false;
              if (!newest.checkVisibility({ visibilityProperty: true, opacityProperty: true })) return false;
              const box = newest.getBoundingClientRect();
              const view = scroller.getBoundingClientRect();
              return (
                box.height > 0 && box.top >= view.top - 1 && box.bottom <= view.bottom + 1 && box.bottom <= innerHeight && box.top >= 0
              );
            };
            const frame = () => {
              const now = performance.now() - start;
              const header = document.querySelector('.channel-view .channel-header-name');
              if (header?.textContent === name) {
                if (inPage < 0 && document.querySelector('.channel-view .message-row')) inPage = now;
                if (inPage >= 0 && newestVisible()) return resolve({ inPage, visible: now });
              }
              if (now > 10_000) return reject(new Error('the channel did not show its newest message'));
              requestAnimationFrame(frame);
            };
            (button as HTMLElement).click();
            requestAnimationFrame(frame);
          }),
        [handle, to] as const,
      ),
    );
  }
  return {
    inPage: percentile(
      runs.map((r) => r.inPage),
      0.5,
    ),
    visible: percentile(
      runs.map((r) => r.visible),
      0.5,
    ),
  };
}

console.log('Timeline at scale (Chromium, software rendering, loopback)');
for (const size of sizes) {
  const name = `Bench ${size}`;
  const seedStart = Date.now();
  await seededServer(name, size);
  const viewer = await person('demo');
  const page = viewer.page;
  await openChannel(page, name, 'general');
  const loadSeconds = await loadEverything(page);
  const rows = await page.evaluate(() => document.querySelectorAll('.message-row').length);
  const elements = await page.evaluate(() => document.getElementsByTagName('*').length);
  const frames = await scrollFrames(page);
  const heap = await heapMb(page);
  const back = await switchBack(page, 'quiet', 'general');
  const elementsAfter = await page.evaluate(() => document.getElementsByTagName('*').length);
  console.log(
    `${String(size).padStart(6)} messages: seeded in ${((Date.now() - seedStart) / 1000 - loadSeconds).toFixed(1)} s, paged back in ${loadSeconds.toFixed(1)} s; ` +
      `elements ${elements} (rows in page ${rows}, after switching ${elementsAfter}; goal < 5000), ` +
      `frame p95 ${ms(percentile(frames, 0.95))} p50 ${ms(percentile(frames, 0.5))} over ${frames.length} frames (goal < 33 ms), ` +
      `heap ${heap.toFixed(1)} MB (goal < 60 MB at 10,000), switch-back median: rows in page ${ms(back.inPage)}, newest visible ${ms(back.visible)} (goal < 100 ms)`,
  );
  await viewer.close();
}

// Garbage per streamed message: ayla's messages arrive through the service one by one while demo reads the end
// of the channel; a sampling heap profile that keeps the samples of collected objects too sums what the page
// allocated. Goal: <= 20 KB per message.
if (streamed > 0) {
  const name = 'Bench stream';
  const channelId = await seededServer(name, 100);
  const reader = await person('demo');
  await openChannel(reader.page, name, 'general');
  const cdp = await reader.context.newCDPSession(reader.page);
  await cdp.send('HeapProfiler.enable');
  await reader.page.waitForTimeout(1000);
  const post = async (n: number) => {
    const text = `stream ${n}`;
    await control('POST', 'messages', { channelId, authorId: idOf('ayla'), content: text });
    await reader.page.locator('.channel-view .message-content', { hasText: new RegExp(`^stream ${n}$`) }).waitFor();
    await reader.page.waitForTimeout(100);
  };
  for (let n = 0; n < 5; n++) await post(n);
  interface ProfileNode {
    callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
    selfSize: number;
    children: ProfileNode[];
  }
  /** Bytes the page allocated while `work` ran, collected objects included. */
  const allocated = async (work: () => Promise<void>): Promise<number> => {
    await cdp.send('HeapProfiler.startSampling', {
      samplingInterval: 256,
      includeObjectsCollectedByMajorGC: true,
      includeObjectsCollectedByMinorGC: true,
    } as never);
    await work();
    const { profile } = (await cdp.send('HeapProfiler.stopSampling')) as { profile: { samples: { size: number }[]; head: ProfileNode } };
    if (allocators) {
      // The functions that allocated most, by their own allocations.
      const by = new Map<string, number>();
      const walk = (node: ProfileNode) => {
        const frame = node.callFrame;
        const here = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}:${frame.columnNumber}`;
        by.set(here, (by.get(here) ?? 0) + node.selfSize);
        for (const child of node.children) walk(child);
      };
      walk(profile.head);
      for (const [where, bytes] of [...by].sort((a, b) => b[1] - a[1]).slice(0, 20))
        console.log(`  ${(bytes / 1024).toFixed(0).padStart(6)} KB ${where}`);
    }
    return profile.samples.reduce((sum, sample) => sum + sample.size, 0);
  };
  const startedAt = Date.now();
  const total = await allocated(async () => {
    for (let n = 5; n < 5 + streamed; n++) await post(n);
  });
  // The same time with nothing arriving but the same waiting for a row: the page's (and the driver's) own share.
  const spent = Date.now() - startedAt;
  const idle = await allocated(async () => {
    const until = Date.now() + spent;
    while (Date.now() < until) {
      await reader.page.locator('.channel-view .message-content', { hasText: new RegExp(`^stream ${4 + streamed}$`) }).waitFor();
      await reader.page.waitForTimeout(100);
    }
  });
  const kb = (bytes: number) => `${(bytes / streamed / 1024).toFixed(1)} KB`;
  console.log(`allocated per streamed message over ${streamed}: ${kb(total - idle)} beyond idle (goal <= 20 KB; with idle ${kb(total)})`);
  await reader.close();
}

// Send to seen: demo presses Enter, ayla's screen shows the row. Both pages run in one browser, so their
// performance.timeOrigin + now() share a clock.
if (sends > 0) {
  const name = 'Bench sends';
  await seededServer(name, 20);
  const sender = await person('demo');
  const receiver = await person('ayla');
  await Promise.all([openChannel(sender.page, name, 'general'), openChannel(receiver.page, name, 'general')]);
  await receiver.page.evaluate(() => {
    const seen: Record<string, number> = {};
    (window as unknown as { __seen: Record<string, number> }).__seen = seen;
    new MutationObserver(() => {
      for (const element of document.querySelectorAll('.message-content')) {
        const text = element.textContent ?? '';
        if (text.startsWith('ping ') && !(text in seen)) seen[text] = performance.timeOrigin + performance.now();
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  const input = sender.page.locator('.composer-input');
  const latencies: number[] = [];
  for (let i = 0; i < sends; i++) {
    const text = `ping ${i}`;
    await input.fill(text);
    const sentAt = await input.evaluate((element) => {
      const at = performance.timeOrigin + performance.now();
      element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      return at;
    });
    await receiver.page.waitForFunction((t) => t in (window as unknown as { __seen: Record<string, number> }).__seen, text);
    const seenAt = await receiver.page.evaluate((t) => (window as unknown as { __seen: Record<string, number> }).__seen[t], text);
    latencies.push(seenAt - sentAt);
    await sender.page.waitForFunction(() => (document.querySelector('.composer-input') as HTMLTextAreaElement).value === '');
  }
  console.log(
    `send to seen over ${sends} messages: median ${ms(percentile(latencies, 0.5))} (goal <= 50 ms), p95 ${ms(percentile(latencies, 0.95))}`,
  );
  await sender.close();
  await receiver.close();
}

await browser.close();
await site.close();
await service.close();
