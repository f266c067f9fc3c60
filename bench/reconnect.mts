// Nothing lost across reconnects, as a soak in Chromium against the local service on loopback. demo reads
// Deep Circuit #general at its end while ayla writes 2 messages a second and edits and deletes her earlier
// ones and mert reacts to them and takes reactions back. demo's realtime connection is cut `--drops` times at
// random for 0.2-8 s; some cuts come again during the reconnect itself, and some reconnects meet a failing
// catch-up request, a slow one or a late second page (the older catch-up overtaken by a newer one).
// After each reconnect the rows on screen are compared with the service until they match (changes of the last
// 700 ms left aside, they may still be on their way): the time from the socket's return to that match is the
// time to be back in sync. At the end (writer stopped) the counts: lost (the service has it in the range on
// screen, the screen lacks it), stale (shown with other text, edit mark or reactions, or shown though deleted),
// duplicated (a message shown twice), and reconnects that left the reader away from the end. Goal: 0 for each.
// The window is 3000 px tall so the rows on screen reach well beyond the newest page.
// Run: node_modules/.bin/tsx bench/reconnect.mts [--drops 30] [--seed 7]
import type { Page } from 'playwright-core';
import { launchChromium } from '../tests/e2e/support/chromium.ts';
import { ensureWebBuild } from '../tests/e2e/support/buildWeb.ts';
import { webDist } from '../tests/e2e/support/paths.ts';
import { startTestService } from '../tests/e2e/support/service.ts';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { openChannel, openSignedIn } from '../tests/e2e/browser/people.ts';
import { controlRealtime } from '../tests/e2e/browser/realtimeLink.ts';
import { ms, percentile } from './stats.mts';

const arg = (name: string, fallback: string) => {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? process.argv[index + 1] : fallback;
};
const drops = Number(arg('drops', '30'));
let seed = Number(arg('seed', '7'));
/** A small seeded generator (mulberry32): the same run for the same seed. */
function random(): number {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (low: number, high: number) => low + random() * (high - low);
const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
const sleep = (time: number) => new Promise((resolve) => setTimeout(resolve, time));

ensureWebBuild();
const service = await startTestService();
const site = await serveStatic(webDist);
const browser = await launchChromium();
const control = <T,>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);

const world = await control<{
  users: { id: string; username: string }[];
  servers: { name: string; channels: { id: string; name: string }[] }[];
}>('GET', 'world');
const idOf = (name: string) => world.users.find((user) => user.username === name)!.id;
const generalId = world.servers
  .find((server) => server.name === 'Deep Circuit')!
  .channels.find((channel) => channel.name === 'general')!.id;
const messagesPath = `/api/channels/${generalId}/messages`;
const tokenOf = async (username: string) => (await control<{ accessToken: string }>('POST', 'sessions', { username })).accessToken;
const tokens = { ayla: await tokenOf('ayla'), mert: await tokenOf('mert'), demo: await tokenOf('demo') };

let link!: Awaited<ReturnType<typeof controlRealtime>>;
const reader = await openSignedIn(browser, site.origin, service.origin, 'demo', {
  viewport: { width: 1280, height: 3000 },
  prepare: async (context) => {
    link = await controlRealtime(context);
  },
});
const page: Page = reader.page;
await openChannel(page, 'Deep Circuit', 'general');

// ---- the writers ----
interface Written {
  id: string;
  content: string;
}
const written: Written[] = [];
/** When each message was last changed by the writers (created, edited, reacted to, deleted). */
const touched = new Map<string, number>();
const reacted = new Set<string>();
let writing = true;
let writerErrors = 0;

async function rest(token: string, method: string, path: string, body?: unknown): Promise<void> {
  const response = await fetch(`${service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) {
    writerErrors += 1;
    if (process.env.SOAK_VERBOSE) console.log(`writer: ${method} ${path}: ${response.status} ${await response.text()}`);
  }
}

async function writer(): Promise<void> {
  let n = 0;
  while (writing) {
    const started = Date.now();
    n += 1;
    const content = `soak ${n}`;
    const { id } = await control<{ id: string }>('POST', 'messages', { channelId: generalId, authorId: idOf('ayla'), content });
    touched.set(id, Date.now());
    written.push({ id, content });
    // Earlier messages among the newest 70: beyond the newest page often enough.
    const earlier = () => written[Math.max(0, written.length - 1 - Math.floor(between(5, 70)))];
    if (written.length > 10 && random() < 0.3) {
      const target = earlier();
      target.content = `${target.content} (edited ${n})`;
      touched.set(target.id, Date.now());
      await rest(tokens.ayla, 'PATCH', `/channels/${generalId}/messages/${target.id}`, { content: target.content });
    }
    if (written.length > 10 && random() < 0.3) {
      const target = earlier();
      touched.set(target.id, Date.now());
      const on = reacted.has(target.id);
      await rest(tokens.mert, on ? 'DELETE' : 'PUT', `/channels/${generalId}/messages/${target.id}/reactions/me`, { unicodeEmoji: '🔥' });
      if (on) reacted.delete(target.id);
      else reacted.add(target.id);
    }
    if (written.length > 20 && random() < 0.1) {
      const index = Math.max(0, written.length - 1 - Math.floor(between(5, 70)));
      const [target] = written.splice(index, 1);
      touched.set(target.id, Date.now());
      await rest(tokens.ayla, 'DELETE', `/channels/${generalId}/messages/${target.id}`);
    }
    await sleep(Math.max(0, 500 - (Date.now() - started)));
  }
}

// ---- comparing the screen with the service ----
interface Row {
  id: string;
  text: string;
  pills: string[];
}
interface ServiceMessage {
  id: string;
  content: string;
  editedAt: string | null;
  reactions: { unicodeEmoji: string | null; count: number }[];
}
interface Difference {
  lost: string[];
  stale: string[];
  duplicated: string[];
}

const atEnd = () =>
  page.evaluate(() => {
    const scroller = document.querySelector('.timeline-scroller');
    return !!scroller && scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 120;
  });

const readRows = () =>
  page.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('.timeline-scroller .message-row')].map((row) => ({
      id: row.dataset.messageId ?? '',
      text: row.querySelector('.message-content')?.textContent ?? '',
      pills: [...row.querySelectorAll('.reaction-pill')].map((pill) => pill.textContent ?? ''),
    })),
  );

async function serviceNewest(): Promise<ServiceMessage[]> {
  const out: ServiceMessage[] = [];
  let before: string | null = null;
  for (let i = 0; i < 3; i++) {
    const query = before ? `?before=${before}&limit=100` : '?limit=100';
    const response = await fetch(`${service.origin}${messagesPath}${query}`, { headers: { Authorization: `Bearer ${tokens.demo}` } });
    const answer = (await response.json()) as { messages: ServiceMessage[]; hasMore: boolean; oldestId: string };
    out.unshift(...answer.messages);
    if (!answer.hasMore) break;
    before = answer.oldestId;
  }
  return out;
}

/** What the screen and the service disagree on, leaving aside messages changed in the last `quietMs`. */
async function compare(quietMs = 700): Promise<Difference> {
  const rows: Row[] = await readRows();
  const now = Date.now();
  const settled = (id: string) => now - (touched.get(id) ?? 0) > quietMs;
  const messages = await serviceNewest();
  const onService = new Map(messages.map((message, index) => [message.id, { message, index }]));
  const difference: Difference = { lost: [], stale: [], duplicated: [] };
  const seen = new Set<string>();
  for (const row of rows) {
    if (seen.has(row.id)) difference.duplicated.push(row.id);
    seen.add(row.id);
  }
  // The range on screen: from the oldest row the service still has to the newest one, or to the service's
  // newest message while the reader is at the end.
  const places = rows.map((row) => onService.get(row.id)?.index).filter((index): index is number => index !== undefined);
  if (places.length === 0) return difference;
  const first = places[0];
  const last = (await atEnd()) ? messages.length - 1 : places[places.length - 1];
  for (const { message, index } of onService.values()) {
    if (index >= first && index <= last && !seen.has(message.id) && settled(message.id)) difference.lost.push(message.id);
  }
  for (const row of rows) {
    const found = onService.get(row.id);
    if (!settled(row.id)) continue;
    if (!found) {
      difference.stale.push(row.id); // deleted on the service, still shown
      continue;
    }
    if (!touched.has(row.id)) continue; // the demo's own messages carry mentions and links: only ids compared
    const { message } = found;
    const edited = row.text.endsWith('Edited');
    const text = edited ? row.text.slice(0, -'Edited'.length).trim() : row.text.trim();
    const pills = row.pills.slice().sort();
    const expected = message.reactions.map((r) => `${r.unicodeEmoji}${r.count}`).sort();
    if (text !== message.content || edited !== !!message.editedAt || pills.join() !== expected.join()) difference.stale.push(row.id);
  }
  return difference;
}
const inSync = (d: Difference) => d.lost.length + d.stale.length + d.duplicated.length === 0;

/**
 * Whether the app has yet to meet an injected fault or delay: the bench's own reads of the service take the
 * same path, so it compares only once the app's requests took them.
 */
async function rulesPending(): Promise<boolean> {
  const [faultRules, delayRules] = await Promise.all([control<unknown[]>('GET', 'faults'), control<unknown[]>('GET', 'delays')]);
  return faultRules.length + delayRules.length > 0;
}
/** In sync: no injected rule waiting for the app, and the screen agreeing with the service. */
const synced = async () => !(await rulesPending()) && inSync(await compare());

// ---- the drops ----
type Fault = 'none' | 'fail' | 'slow' | 'late';
const syncTimes: number[] = [];
const notInSync: { drop: number; fault: Fault; difference: Difference }[] = [];
let awayFromEnd = 0;
const faults: Record<Fault, number> = { none: 0, fail: 0, slow: 0, late: 0 };
let recuts = 0;

const waitFor = async (check: () => boolean | Promise<boolean>, timeout: number) => {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await check()) return true;
    await sleep(25);
  }
  return false;
};

const banner = page.locator('.connection-banner');
const requestCount = async () => (await control<unknown[]>('GET', `requests?path=${encodeURIComponent(messagesPath)}&method=GET`)).length;

let phase = 'start';
if (process.env.SOAK_VERBOSE) {
  void (async () => {
    let was = true;
    while (writing) {
      const info = await page
        .evaluate(() => {
          const el = document.querySelector('.timeline-scroller');
          return el
            ? {
                d: Math.round(el.scrollHeight - el.scrollTop - el.clientHeight),
                h: el.clientHeight,
                rows: document.querySelectorAll('.message-row').length,
                banner: !!document.querySelector('.connection-banner'),
              }
            : null;
        })
        .catch(() => null);
      const now = !!info && info.d < 120;
      if (now !== was) console.log(`  [end ${now ? 'back' : 'lost'}] ${phase} ${JSON.stringify(info)}`);
      was = now;
      await sleep(50);
    }
  })();
}
const writing$ = writer();
await sleep(4000);

for (let drop = 1; drop <= drops; drop++) {
  await sleep(between(1500, 4000));
  const fault = pick<Fault>(['none', 'none', 'fail', 'slow', 'late']);
  faults[fault] += 1;
  phase = `drop ${drop} cut`;
  await link.cut();
  await sleep(between(200, 8000));
  await control('DELETE', 'faults');
  await control('DELETE', 'delays');
  await control('DELETE', 'requests');
  if (fault === 'fail')
    await control('POST', 'faults', { path: messagesPath, method: 'GET', count: 1 + Math.floor(random() * 2), status: 503 });
  if (fault === 'slow')
    await control('POST', 'delays', { path: messagesPath, method: 'GET', ms: Math.round(between(1500, 3500)), count: 1 });
  if (fault === 'late') {
    await control('POST', 'delays', { path: messagesPath, method: 'GET', ms: 1, count: 1 });
    await control('POST', 'delays', { path: messagesPath, method: 'GET', ms: 5000, count: 1 });
  }
  const opened = link.opened;
  phase = `drop ${drop} restored`;
  link.restore();
  // A cut again during the reconnect itself: always with a late page (once the first page was answered),
  // now and then otherwise.
  if (fault === 'late' || random() < 0.2) {
    recuts += 1;
    await waitFor(() => link.opened > opened, 20_000);
    if (fault === 'late') await waitFor(async () => (await requestCount()) >= 2, 10_000);
    else await sleep(between(20, 300));
    await link.cut();
    await sleep(between(200, 2000));
    link.restore();
  }
  const back = link.opened;
  await waitFor(() => link.opened > back || link.open > 0, 20_000);
  const returned = Date.now();
  const caughtUp = await waitFor(synced, 30_000);
  if (caughtUp) syncTimes.push(Date.now() - returned);
  else
    notInSync.push({
      drop,
      fault,
      difference: (await rulesPending()) ? { lost: ['(rule not taken)'], stale: [], duplicated: [] } : await compare(),
    });
  await control('DELETE', 'faults');
  await control('DELETE', 'delays');
  await banner.waitFor({ state: 'detached', timeout: 30_000 }).catch(() => undefined);
  const away = !(await waitFor(atEnd, 1000));
  if (away) awayFromEnd += 1;
  phase = `after drop ${drop}`;
  const missed = notInSync[notInSync.length - 1]?.drop === drop ? notInSync[notInSync.length - 1].difference : null;
  const counts = missed
    ? `not in sync: lost ${missed.lost.length}, stale ${missed.stale.length}, duplicated ${missed.duplicated.length}`
    : `${syncTimes[syncTimes.length - 1]} ms`;
  process.stdout.write(`drop ${drop}/${drops} ${fault}: ${counts}${away ? ', away from the end' : ''}\n`);
}

writing = false;
await writing$;
await control('DELETE', 'faults');
await control('DELETE', 'delays');
await waitFor(async () => inSync(await compare(0)), 30_000);
const final = await compare(0);
const rows = await readRows();

console.log('\nReconnect soak (Chromium, local service on loopback)');
console.log(
  `drops: ${drops} (${Object.entries(faults)
    .map(([name, count]) => `${name} ${count}`)
    .join(', ')}; cut again during the reconnect: ${recuts})`,
);
console.log(
  `messages written: ${written.length} live, rows on screen at the end: ${rows.length}, writer requests refused: ${writerErrors}`,
);
console.log(`at the end: lost ${final.lost.length}, stale ${final.stale.length}, duplicated ${final.duplicated.length}   (goal 0 each)`);
console.log(
  `reconnects not back in sync within 30 s: ${notInSync.length}${notInSync.length ? ` (drops ${notInSync.map((entry) => entry.drop).join(', ')})` : ''}`,
);
console.log(`reconnects that left the reader away from the end: ${awayFromEnd}   (goal 0)`);
if (syncTimes.length) {
  console.log(
    `back in sync after the socket returned: median ${ms(percentile(syncTimes, 0.5))}, p95 ${ms(percentile(syncTimes, 0.95))}, worst ${ms(Math.max(...syncTimes))}`,
  );
}

await reader.close();
await Promise.all([browser.close(), site.close(), service.close()]);
