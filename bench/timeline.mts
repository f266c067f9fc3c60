// The channel timeline at scale, in Chromium and in the desktop app (WebKitGTK through WebKitWebDriver) in one
// run, against the local service on loopback. For 1,000 and 10,000 messages loaded into one channel (seeded
// through the service's control interface, then paged back in the app to the first message): the page's element
// count, the 95th-percentile frame time while the history scrolls 120 px a frame, the JS heap (Chromium), and the
// time to show the channel again after another one was open, to its newest row *visible on screen* (checked
// every animation frame). Then the time from pressing Enter in one person's composer (Chromium) to the message
// visible on another person's screen, in each engine (the garbage per streamed message is bench/garbage.mts's).
// Every figure is printed with the desktop / Chromium ratio.
// Goals: elements independent of the message count (< 5,000), p95 frame < 33 ms, heap < 60 MB at 10,000,
// switch-back < 100 ms (to the newest row visible on screen) in both engines; send-to-seen median <= 50 ms.
// Run: node_modules/.bin/tsx bench/timeline.mts [--sizes 1000,10000] [--sends 30]
//   [--engine chromium|desktop|both] [--service-port N] [--site-port N] [--display :N]   (desktop: build/vesmaro)
import type { Page } from 'playwright-core';
import { poll } from '../tests/e2e/scenarios/driver.ts';
import {
  arg,
  benchDisplay,
  clickToShown,
  engines,
  launchChromium,
  newestMessageShown,
  ON_SCREEN,
  openSignedIn,
  ratio,
  serveFrontEnd,
  startBenchService,
  stopBenchDisplay,
  type BenchApp,
  type EngineName,
} from './launch.mts';
import { median, ms, percentile } from './stats.mts';

const sizes = arg('sizes', '1000,10000').split(',').map(Number);
const sends = Number(arg('sends', '30'));
const engineNames = engines();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

if (engineNames.includes('desktop')) await benchDisplay();
const service = await startBenchService();
const site = await serveFrontEnd();
const browser = await launchChromium(['--js-flags=--expose-gc', '--enable-precise-memory-info']);
const open = (engine: EngineName, username = 'demo') => openSignedIn(engine, { service, site, browser }, username);

function control<T>(method: string, path: string, body?: unknown) {
  return service.control<T>(method, path, body);
}

const users = await control<{ id: string; username: string }[]>('GET', 'users');
const idOf = (name: string) => users.find((user) => user.username === name)!.id;

interface Seeded {
  name: string;
  general: string;
  quiet: string;
}

/** A server of demo and ayla named `name` with `count` messages in #general and a second channel #quiet. */
async function seededServer(name: string, count: number): Promise<Seeded> {
  const created = await control<{ server: { id: string }; channels: { id: string; type: string; name: string }[] }>('POST', 'servers', {
    name,
    ownerUsername: 'demo',
    memberIds: [idOf('ayla')],
  });
  const general = created.channels.find((channel) => channel.type === 'text')!;
  const session = await control<{ accessToken: string }>('POST', 'sessions', { username: 'demo' });
  const quiet = (await (
    await fetch(`${service.origin}/api/servers/${created.server.id}/channels`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'quiet', type: 'text' }),
    })
  ).json()) as { id: string };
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
    await sleep(200);
  }
  return { name, general: general.id, quiet: quiet.id };
}

const channelRow = (id: string) => `.channel-row[data-channel-id="${id}"]`;

/** Opens a channel of a seeded server through the navigation and waits until its list is placed. */
async function openChannel(app: BenchApp, server: string, channelId: string, channelName: string): Promise<void> {
  await app.driver.click(`.dock-server[aria-label="${server}"]`);
  await app.driver.click(channelRow(channelId));
  await app.driver.waitFor('.channel-view .channel-header-name', { text: channelName, timeoutMs: 20_000 });
  await app.driver.waitFor('.channel-view .message-row', { timeoutMs: 20_000 });
  await app.driver.waitFor('.channel-view .timeline.is-placing', { gone: true, timeoutMs: 20_000 });
}

/** Pages back to the first message; answers the seconds it took. */
function loadEverything(app: BenchApp): Promise<number> {
  return app.run<number>(
    `new Promise((resolve) => {
      const started = performance.now();
      const step = () => {
        if (!document.querySelector('.timeline-load-more, .timeline-loading')) return resolve((performance.now() - started) / 1000);
        // As a reader scrolls (a wheel turn, then the offset): the timeline leaves such a scroll where it is.
        const scroller = document.querySelector('.channel-view .timeline-scroller');
        scroller.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: -120 }));
        scroller.scrollTop = 0;
        setTimeout(step, 20);
      };
      step();
    })`,
    600_000,
  );
}

/** Frame times while the history is scrolled down from its start, 120 px (a wheel notch) a frame for 300 frames. */
function scrollFrames(app: BenchApp): Promise<number[]> {
  return app.run<number[]>(
    `new Promise((resolve) => {
      const scroller = document.querySelector('.channel-view .timeline-scroller');
      scroller.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: -120 }));
      scroller.scrollTop = 0;
      setTimeout(() => {
        const frames = [];
        let last = performance.now();
        const tick = (now) => {
          frames.push(now - last);
          last = now;
          if (frames.length >= 300) return resolve(frames.slice(2));
          scroller.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: 120 }));
          scroller.scrollTop += 120;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }, 300);
    })`,
    300_000,
  );
}

async function heapMb(app: BenchApp): Promise<number | undefined> {
  if (!app.page) return undefined; // WebKit gives a page no reading of its heap
  return app.page.evaluate(async () => {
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
 * From the click on #general to its rows in the page and to its newest row visible on screen, after #quiet was
 * shown; median of 5.
 */
async function switchBack(app: BenchApp, seeded: Seeded): Promise<SwitchTimes> {
  const runs: SwitchTimes[] = [];
  const inPageAndShown = `(() => {
    let inPage = -1;
    const newest = ${newestMessageShown('general')};
    return (onScreen, now) => {
      const header = document.querySelector('.channel-view .channel-header-name');
      if (header && header.textContent === 'general' && inPage < 0 && document.querySelector('.channel-view .message-row')) inPage = now;
      return inPage >= 0 && newest(onScreen) ? { inPage } : null;
    };
  })()`;
  for (let run = 0; run < 5; run++) {
    await app.driver.click(channelRow(seeded.quiet));
    await app.driver.waitFor('.channel-view .channel-header-name', { text: 'quiet' });
    await sleep(200);
    const shown = await app.run<{ ms: number; detail: { inPage: number } }>(
      clickToShown(channelRow(seeded.general), inPageAndShown, 10_000),
    );
    runs.push({ inPage: shown.detail.inPage, visible: shown.ms });
  }
  return { inPage: median(runs.map((r) => r.inPage)), visible: median(runs.map((r) => r.visible)) };
}

const elementCount = (app: BenchApp) => app.driver.evaluate<number>('return document.getElementsByTagName("*").length');

interface ScaleFigures {
  elements: number;
  rows: number;
  elementsAfter: number;
  p95: number;
  p50: number;
  frames: number;
  heap?: number;
  loadSeconds: number;
  back: SwitchTimes;
}

console.log(`Timeline at scale (${engineNames.join(' and ')}, software rendering, loopback)`);
const scale = new Map<string, Map<EngineName, ScaleFigures>>();
for (const size of sizes) {
  const seedStart = Date.now();
  const seeded = await seededServer(`Bench ${size}`, size);
  const seededIn = (Date.now() - seedStart) / 1000;
  const bySize = new Map<EngineName, ScaleFigures>();
  scale.set(String(size), bySize);
  for (const engine of engineNames) {
    let viewer: BenchApp | undefined;
    try {
      viewer = await open(engine);
      await openChannel(viewer, seeded.name, seeded.general, 'general');
      const loadSeconds = await loadEverything(viewer);
      const rows = await viewer.driver.evaluate<number>("return document.querySelectorAll('.message-row').length");
      const elements = await elementCount(viewer);
      const frames = await scrollFrames(viewer);
      const heap = await heapMb(viewer);
      const back = await switchBack(viewer, seeded);
      const figures: ScaleFigures = {
        elements,
        rows,
        elementsAfter: await elementCount(viewer),
        p95: percentile(frames, 0.95),
        p50: percentile(frames, 0.5),
        frames: frames.length,
        heap,
        loadSeconds,
        back,
      };
      bySize.set(engine, figures);
      console.log(
        `[${engine}] ${String(size).padStart(6)} messages: seeded in ${seededIn.toFixed(1)} s, paged back in ${loadSeconds.toFixed(1)} s; ` +
          `elements ${elements} (rows in page ${rows}, after switching ${figures.elementsAfter}; goal < 5000), ` +
          `frame p95 ${ms(figures.p95)} p50 ${ms(figures.p50)} over ${figures.frames} frames (goal < 33 ms), ` +
          `heap ${heap === undefined ? 'n/a' : `${heap.toFixed(1)} MB`} (goal < 60 MB at 10,000), ` +
          `switch-back median: rows in page ${ms(back.inPage)}, newest visible ${ms(back.visible)} (goal < 100 ms)`,
      );
    } catch (error) {
      console.error(`[${engine}] ${size} messages failed: ${(error as Error).message.slice(0, 500)}`);
    } finally {
      await viewer?.close();
    }
  }
}

// Send to seen: demo presses Enter in Chromium, ayla's screen (in each engine) shows the row: the newest row
// holds the text and is on screen, checked every animation frame. Both sides read the system clock (Date.now()).
const sendFigures = new Map<EngineName, number[]>();
if (sends > 0) {
  const seeded = await seededServer('Bench sends', 20);
  const sender = await open('chromium');
  await openChannel(sender, seeded.name, seeded.general, 'general');
  const page: Page = sender.page!;
  for (const engine of engineNames) {
    let receiver: BenchApp | undefined;
    try {
      receiver = await open(engine, 'ayla');
      const app = receiver;
      await openChannel(app, seeded.name, seeded.general, 'general');
      await app.driver.evaluate(`
        const onScreen = ${ON_SCREEN};
        const seen = {};
        window.__seen = seen;
        const frame = () => {
          const rows = document.querySelectorAll('.channel-view .timeline-scroller .message-row');
          const newest = rows[rows.length - 1];
          const text = newest ? (newest.querySelector('.message-content')?.textContent ?? '') : '';
          if (text.startsWith('ping ') && !(text in seen) && onScreen(newest)) seen[text] = Date.now();
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        return true;`);
      const input = page.locator('.composer-input');
      const latencies: number[] = [];
      for (let i = 0; i < sends; i++) {
        const text = `ping ${engine} ${i}`;
        await input.fill(text);
        const sentAt = await input.evaluate((element) => {
          const at = Date.now();
          element.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
          return at;
        });
        const seenAt = await poll(
          `${text} on ${engine}'s screen`,
          () => app.driver.evaluate<number | null>(`return window.__seen[${JSON.stringify(text)}] ?? null`).then((v) => v ?? undefined),
          20_000,
        );
        latencies.push(seenAt - sentAt);
        await page.waitForFunction(() => (document.querySelector('.composer-input') as HTMLTextAreaElement).value === '');
      }
      sendFigures.set(engine, latencies);
      console.log(
        `[${engine}] send to seen over ${sends} messages: median ${ms(percentile(latencies, 0.5))} (goal <= 50 ms), p95 ${ms(percentile(latencies, 0.95))}`,
      );
    } catch (error) {
      console.error(`[${engine}] send to seen failed: ${(error as Error).message.slice(0, 500)}`);
    } finally {
      await receiver?.close();
    }
  }
  await sender.close();
}

await browser.close();
await site.close();
await service.close();
stopBenchDisplay();

if (engineNames.length === 2) {
  console.log();
  console.log(`${'desktop / Chromium'.padEnd(34)}${'chromium'.padStart(12)}${'desktop'.padStart(12)}${'ratio'.padStart(9)}`);
  const line = (label: string, c: number | undefined, d: number | undefined) =>
    console.log(
      `${label.padEnd(34)}${(c?.toFixed(1) ?? 'n/a').padStart(12)}${(d?.toFixed(1) ?? 'n/a').padStart(12)}${ratio(d, c).padStart(9)}`,
    );
  for (const [size, by] of scale) {
    const c = by.get('chromium');
    const d = by.get('desktop');
    line(`${size}: switch-back visible, ms`, c?.back.visible, d?.back.visible);
    line(`${size}: switch-back rows in page, ms`, c?.back.inPage, d?.back.inPage);
    line(`${size}: scroll frame p95, ms`, c?.p95, d?.p95);
    line(`${size}: elements`, c?.elements, d?.elements);
  }
  const c = sendFigures.get('chromium');
  const d = sendFigures.get('desktop');
  line('send to seen median, ms', c && percentile(c, 0.5), d && percentile(d, 0.5));
}
