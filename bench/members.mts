// The member column at scale, in Chromium against the local service on loopback. A server with 2,000 members
// (seeded through the service's control interface; every tenth holds a role shown separately, presences
// cycle online, idle, dnd, offline) is opened and its member column scrolled to the end with the mouse wheel,
// which draws more rows and fetches the directory page by page. Printed: the page's element count and the
// member rows in the document at the start and at the end, the members loaded and drawn, the directory
// pages fetched, and the frame times while scrolling.
// Goals: member rows in the document independent of the member count (only the visible ones, < 60),
// elements < 5,000, p95 frame < 33 ms, every member reachable (2,000 drawn at the end).
// Run: node_modules/.bin/tsx bench/members.mts [--members 2000]
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { ensureWebBuild } from '../tests/e2e/support/buildWeb.ts';
import { webDist } from '../tests/e2e/support/paths.ts';
import { startTestService } from '../tests/e2e/support/service.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { openChannel, openSignedIn } from '../tests/e2e/browser/people.ts';
import { ms, percentile } from './stats.mts';

const arg = (name: string, fallback: string) => {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? process.argv[index + 1] : fallback;
};
const count = Number(arg('members', '2000'));

ensureWebBuild();
const service = await startTestService();
const site = await serveStatic(webDist);
const browser = await launchChromium();
function control<T>(method: string, path: string, body?: unknown) {
  return service.control<T>(method, path, body);
}

try {
  const name = `Bench members ${count}`;
  const seedStart = Date.now();
  const created = await control<{ server: { id: string; ownerId: string }; channels: { id: string; type: string }[] }>('POST', 'servers', {
    name,
    ownerUsername: 'demo',
  });
  const serverId = created.server.id;
  const general = created.channels.find((channel) => channel.type === 'text')!;
  await control('POST', 'messages', { channelId: general.id, authorId: created.server.ownerId, content: 'Welcome aboard.' });
  const session = await control<{ accessToken: string }>('POST', 'sessions', { username: 'demo' });
  const role = (await (
    await fetch(`${service.origin}/api/servers/${serverId}/roles`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'Crew', colorHex: '#2ECC71', permissions: [], displaySeparately: true }),
    })
  ).json()) as { id: string };
  await control('POST', `servers/${serverId}/members`, { count, prefix: 'bench', roleId: role.id, roleEvery: 10 });
  const seeded = (Date.now() - seedStart) / 1000;

  const viewer = await openSignedIn(browser, site.origin, service.origin, 'demo');
  const page: Page = viewer.page;
  const helper = 'window.__name = (f) => f;';
  await page.evaluate(helper);
  await control('DELETE', 'requests');
  const openStart = Date.now();
  await openChannel(page, name, 'general');
  await page.locator('.member-row').first().waitFor();
  const opened = (Date.now() - openStart) / 1000;

  const figures = () =>
    page.evaluate(() => {
      const scroller = document.querySelector<HTMLElement>('.member-list-scroller')!;
      return {
        elements: document.getElementsByTagName('*').length,
        rows: document.querySelectorAll('.member-row').length,
        drawn: Number(scroller.dataset.drawn),
        loaded: Number(scroller.dataset.loaded),
      };
    });
  const start = await figures();

  /** Frame times over `run`, from requestAnimationFrame. */
  const framesDuring = async (run: () => Promise<void>): Promise<number[]> => {
    await page.evaluate(() => {
      const w = window as unknown as { __frames: number[]; __stop: boolean };
      w.__stop = false;
      const frames: number[] = [];
      let last = performance.now();
      const tick = (now: number) => {
        frames.push(now - last);
        last = now;
        w.__frames = frames;
        if (!w.__stop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await run();
    return page.evaluate(() => {
      const w = window as unknown as { __frames: number[]; __stop: boolean };
      w.__stop = true;
      return w.__frames.slice(2);
    });
  };
  // The same page standing still, for comparison: what the machine gives without the list doing anything.
  const idle = await framesDuring(() => page.waitForTimeout(3000));

  const box = (await page.locator('.member-list-scroller').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const scrollStart = Date.now();
  let maxRows = start.rows;
  const frames = await framesDuring(async () => {
    // Wheel until every member is drawn and the end is in view (bounded in count and time).
    for (let i = 0; i < 4000 && Date.now() - scrollStart < 240_000; i++) {
      await page.mouse.wheel(0, 240);
      await page.waitForTimeout(16);
      if (i % 10 === 0) {
        const now = await figures();
        maxRows = Math.max(maxRows, now.rows);
        const atEnd = await page.evaluate(() => {
          const scroller = document.querySelector<HTMLElement>('.member-list-scroller')!;
          return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 2 && !document.querySelector('.member-list-more');
        });
        if (atEnd && now.drawn >= count) break;
      }
    }
  });
  const scrolled = (Date.now() - scrollStart) / 1000;
  const slow = (values: number[]) => ((values.filter((value) => value > 34).length / values.length) * 100).toFixed(1);
  const end = await figures();
  const pages = (await control<unknown[]>('GET', `requests?path=/api/servers/${serverId}/members/directory`)).length;

  console.log(`Member column at scale (Chromium, software rendering, loopback)`);
  console.log(
    `${count} members: seeded in ${seeded.toFixed(1)} s, server open to first row ${opened.toFixed(1)} s; ` +
      `start: elements ${start.elements}, member rows in page ${start.rows}, drawn ${start.drawn} of ${start.loaded} loaded; ` +
      `end after ${scrolled.toFixed(1)} s of wheel: elements ${end.elements}, member rows in page ${end.rows} (most at once ${maxRows}; goal < 60), ` +
      `drawn ${end.drawn} of ${end.loaded} loaded (goal ${count}), directory pages fetched ${pages}; ` +
      `frame p95 ${ms(percentile(frames, 0.95))} p50 ${ms(percentile(frames, 0.5))} over ${frames.length} frames, ${slow(frames)} % longer than two frames (goal < 33 ms); ` +
      `standing still: frame p95 ${ms(percentile(idle, 0.95))}, ${slow(idle)} % longer than two frames`,
  );
  await viewer.close();
} finally {
  await browser.close();
  await site.close();
  await service.close();
}
