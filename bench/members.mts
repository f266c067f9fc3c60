// The member column at scale, in Chromium and in the desktop app (WebKitGTK through WebKitWebDriver) in one run,
// against the local service on loopback. A server with 2,000 members (seeded through the service's control
// interface; every tenth holds a role shown separately, presences cycle online, idle, dnd, offline) is opened
// (timed from the click on the server to its first member row visible on screen, checked every animation frame)
// and its member column scrolled to the end, 240 px a frame, which draws more rows and fetches the directory
// page by page. Printed per engine: the page's element count and the member rows in the document at the start
// and at the end, the members loaded and drawn, the directory pages fetched, and the frame times while
// scrolling; then the desktop / Chromium ratios.
// Goals: member rows in the document independent of the member count (only the visible ones, < 60),
// elements < 5,000, p95 frame < 33 ms, every member reachable (2,000 drawn at the end).
// Run: node_modules/.bin/tsx bench/members.mts [--members 2000] [--engine chromium|desktop|both]
//   [--service-port N] [--site-port N] [--display :N]   (desktop: build/vesmaro)
import {
  arg,
  benchDisplay,
  engines,
  launchChromium,
  openSignedIn,
  ratio,
  serveFrontEnd,
  startBenchService,
  stopBenchDisplay,
  timeClick,
  type BenchApp,
  type EngineName,
} from './launch.mts';
import { ms, percentile } from './stats.mts';

const count = Number(arg('members', '2000'));
const engineNames = engines();

if (engineNames.includes('desktop')) await benchDisplay();
const service = await startBenchService();
const site = await serveFrontEnd();
const browser = await launchChromium();
function control<T>(method: string, path: string, body?: unknown) {
  return service.control<T>(method, path, body);
}

interface Figures {
  elements: number;
  rows: number;
  drawn: number;
  loaded: number;
}
const FIGURES = `(() => {
  const scroller = document.querySelector('.member-list-scroller');
  return {
    elements: document.getElementsByTagName('*').length,
    rows: document.querySelectorAll('.member-row').length,
    drawn: Number(scroller.dataset.drawn),
    loaded: Number(scroller.dataset.loaded),
  };
})()`;

/** Frame times for `ms` with nothing done: what the machine gives the page standing still. */
const idleFrames = (app: BenchApp) =>
  app.run<number[]>(`new Promise((resolve) => {
    const frames = [];
    let last = performance.now();
    const until = last + 3000;
    const tick = (now) => {
      frames.push(now - last);
      last = now;
      if (now < until) requestAnimationFrame(tick);
      else resolve(frames.slice(2));
    };
    requestAnimationFrame(tick);
  })`);

/**
 * Scrolls the member column 240 px a frame until every member is drawn and its end is in view (bounded by 240 s);
 * answers the frame times, the most member rows in the document at once and the seconds it took.
 */
const scrollToEnd = (app: BenchApp) =>
  app.run<{ frames: number[]; maxRows: number; seconds: number }>(
    `new Promise((resolve) => {
      const scroller = document.querySelector('.member-list-scroller');
      const frames = [];
      let maxRows = 0;
      const started = performance.now();
      let last = started;
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        maxRows = Math.max(maxRows, document.querySelectorAll('.member-row').length);
        const atEnd = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 2 && !document.querySelector('.member-list-more');
        if ((atEnd && Number(scroller.dataset.drawn) >= ${count}) || now - started > 240000)
          return resolve({ frames: frames.slice(2), maxRows, seconds: (now - started) / 1000 });
        scroller.scrollBy(0, 240);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    })`,
    300_000,
  );

interface Result {
  opened: number;
  p95: number;
  p50: number;
  slow: string;
}
const results = new Map<EngineName, Result>();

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
  console.log(
    `Member column at scale (${engineNames.join(' and ')}, software rendering, loopback); ${count} members seeded in ${seeded.toFixed(1)} s`,
  );

  for (const engine of engineNames) {
    const viewer = await openSignedIn(engine, { service, site, browser });
    try {
      await control('DELETE', 'requests');
      const opened = await timeClick(
        viewer,
        `.dock-server[aria-label="${name}"]`,
        `((onScreen) => onScreen(document.querySelector('.member-list-scroller .member-row')))`,
        60_000,
      );
      const start = await viewer.run<Figures>(FIGURES);
      const idle = await idleFrames(viewer);
      const scrolled = await scrollToEnd(viewer);
      const end = await viewer.run<Figures>(FIGURES);
      const frames = scrolled.frames;
      const slow = (values: number[]) => ((values.filter((value) => value > 34).length / values.length) * 100).toFixed(1);
      const pages = (await control<unknown[]>('GET', `requests?path=/api/servers/${serverId}/members/directory`)).length;
      results.set(engine, { opened, p95: percentile(frames, 0.95), p50: percentile(frames, 0.5), slow: slow(frames) });
      console.log(
        `[${engine}] server click to first member row visible ${ms(opened)}; ` +
          `start: elements ${start.elements}, member rows in page ${start.rows}, drawn ${start.drawn} of ${start.loaded} loaded; ` +
          `end after ${scrolled.seconds.toFixed(1)} s of scrolling: elements ${end.elements}, member rows in page ${end.rows} (most at once ${Math.max(scrolled.maxRows, start.rows)}; goal < 60), ` +
          `drawn ${end.drawn} of ${end.loaded} loaded (goal ${count}), directory pages fetched ${pages}; ` +
          `frame p95 ${ms(percentile(frames, 0.95))} p50 ${ms(percentile(frames, 0.5))} over ${frames.length} frames, ${slow(frames)} % longer than two frames (goal < 33 ms); ` +
          `standing still: frame p95 ${ms(percentile(idle, 0.95))}, ${slow(idle)} % longer than two frames`,
      );
    } catch (error) {
      console.error(`[${engine}] failed: ${(error as Error).message.slice(0, 500)}`);
    } finally {
      await viewer.close();
    }
  }
} finally {
  await browser.close();
  await site.close();
  await service.close();
  stopBenchDisplay();
}

if (engineNames.length === 2) {
  const c = results.get('chromium');
  const d = results.get('desktop');
  console.log();
  console.log(`${'desktop / Chromium'.padEnd(40)}${'chromium'.padStart(10)}${'desktop'.padStart(10)}${'ratio'.padStart(9)}`);
  const line = (label: string, a?: number, b?: number) =>
    console.log(
      `${label.padEnd(40)}${(a?.toFixed(1) ?? 'n/a').padStart(10)}${(b?.toFixed(1) ?? 'n/a').padStart(10)}${ratio(b, a).padStart(9)}`,
    );
  line('server click -> first member visible, ms', c?.opened, d?.opened);
  line('scroll frame p95, ms', c?.p95, d?.p95);
  line('scroll frame p50, ms', c?.p50, d?.p50);
}
