// Garbage per streamed message, in Chromium against the local service on loopback: demo reads the end of a
// channel of 100 messages while ayla's messages arrive through the service at a steady rate (its message
// stream, 2 a second by default), and nothing else touches the page: the driver waits outside it. A sampling
// heap profile that keeps the samples of objects collected since sums what the page allocated over the stream;
// the same time with nothing arriving is taken off (timers, the hub's pings). A second reading, the JS heap
// after a forced collection before and after the stream, shows what stays. Goal: <= 20 KB allocated per message.
// Run: node_modules/.bin/tsx bench/garbage.mts [--messages 60] [--rate 2] [--runs 3] [--allocators] [--profile FILE] [--dist DIR]
// `--dist` serves another build of the front end (such as `vite build --minify false --outDir DIR`, whose
// function names make `--allocators` readable); the service and the page's site take free loopback ports unless
// --service-port and --site-port (VESMARO_BENCH_SERVICE_PORT, VESMARO_BENCH_SITE_PORT) name them.
import { writeFileSync } from 'node:fs';
import { serveStatic } from '../tests/e2e/support/staticServer.ts';
import { openChannel, openSignedIn } from '../tests/e2e/browser/people.ts';
import { allocationsDuring, heaviestAllocators, type Allocations } from './heapProfile.mts';
import { arg, flag, frontEnd, launchChromium, sitePort, startBenchService } from './launch.mts';
import { median } from './stats.mts';

const messages = Number(arg('messages', '60'));
const rate = Number(arg('rate', '2'));
const runs = Number(arg('runs', '3'));
const dist = arg('dist', '');
/** Lists the functions that allocated most while the messages streamed in. */
const allocators = flag('allocators');
/** Writes the heaviest run's profile there (a .heapprofile that Chromium's developer tools open). */
const profileFile = arg('profile', '');
const GOAL_KB = 20;

const service = await startBenchService();
const site = await serveStatic(dist || frontEnd(), undefined, sitePort());
const browser = await launchChromium(['--js-flags=--expose-gc']);

const control = <T,>(method: string, path: string, body?: unknown) => service.control<T>(method, path, body);
const users = await control<{ id: string; username: string }[]>('GET', 'users');
const idOf = (name: string) => users.find((user) => user.username === name)!.id;
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Waits until the service's message streams have all finished. */
async function streamsDone(): Promise<void> {
  while ((await control<unknown[]>('GET', 'streams')).length > 0) await sleep(100);
}

const created = await control<{ server: { id: string }; channels: { id: string; type: string }[] }>('POST', 'servers', {
  name: 'Bench garbage',
  ownerUsername: 'demo',
  memberIds: [idOf('ayla')],
});
const channelId = created.channels.find((channel) => channel.type === 'text')!.id;
await control('POST', 'streams', {
  channelId,
  authorId: idOf('ayla'),
  ratePerSecond: 1000,
  count: 100,
  prefix: 'Seeded message with some words to wrap',
});
await streamsDone();

const reader = await openSignedIn(browser, site.origin, service.origin, 'demo');
const page = reader.page;
await openChannel(page, 'Bench garbage', 'general');
const cdp = await reader.context.newCDPSession(page);
await cdp.send('HeapProfiler.enable');

/** The JS heap in use after a full collection. */
async function heapAfterCollection(): Promise<number> {
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number };
  return usedSize;
}

const rowCount = () => page.locator('.channel-view .message-row').count();
let streamedSoFar = 0;

/** Brings the reader back to the newest message when the view stopped following (the new-messages bar shows). */
async function backToEnd(): Promise<void> {
  const bar = page.locator('.timeline-new-bar');
  if ((await bar.count()) > 0) await bar.click();
  await sleep(1000);
}

/**
 * One stream of `messages` at `rate` a second, waited for from outside the page. False when the view did not
 * follow the stream to its last message: the end follower sometimes takes the list's own settling for the
 * reader scrolling up, and then the rows are not drawn, which would make the figure look better than it is.
 */
async function stream(): Promise<boolean> {
  const prefix = `stream ${streamedSoFar}:`;
  streamedSoFar++;
  await control('POST', 'streams', { channelId, authorId: idOf('ayla'), ratePerSecond: rate, count: messages, prefix });
  await streamsDone();
  // The last message's way through the hub and the page's frames after it; looked for a few times only, as
  // each look runs in the page's heap too.
  const last = page.locator('.channel-view .message-content', { hasText: `${prefix} ${messages - 1}` });
  for (let look = 0; look < 6; look++) {
    await sleep(500);
    if ((await last.count()) > 0) return true;
  }
  return false;
}

// Warm-up: the code paths of a new message compiled, the list's sizes measured.
if (!(await stream())) await backToEnd();
await sleep(1000);

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;
const perMessage: number[] = [];
const retainedPerMessage: number[] = [];
let heaviest: Allocations | null = null;
let unfollowed = 0;
for (let run = 0; run < runs; run++) {
  const heapBefore = await heapAfterCollection();
  const startedAt = Date.now();
  let followed = false;
  const busy = await allocationsDuring(cdp, async () => {
    followed = await stream();
  });
  if (!followed) {
    console.log(`run ${run + 1}: the view stopped following the stream; run again`);
    if (++unfollowed > 5) throw new Error('the view kept losing the end of the stream');
    await backToEnd();
    run--;
    continue;
  }
  const spent = Date.now() - startedAt;
  const heapAfter = await heapAfterCollection();
  // The same time with nothing arriving, and the driver's one look into the page for the last row.
  const idle = await allocationsDuring(cdp, async () => {
    await sleep(spent);
    await page.locator('.channel-view .message-content', { hasText: 'nothing like it' }).count();
  });
  const per = (busy.bytes - idle.bytes) / messages;
  perMessage.push(per);
  retainedPerMessage.push((heapAfter - heapBefore) / messages);
  if (!heaviest || busy.bytes > heaviest.bytes) heaviest = busy;
  console.log(
    `run ${run + 1}: ${kb(per)} allocated per message beyond idle (with idle ${kb(busy.bytes / messages)}; idle over ${(spent / 1000).toFixed(1)} s ${kb(idle.bytes)}), ` +
      `heap after collection ${kb(heapBefore)} -> ${kb(heapAfter)}`,
  );
}

const middle = median(perMessage);
console.log(
  `Garbage per streamed message (Chromium, ${messages} messages at ${rate}/s, ${runs} runs, ${await rowCount()} rows in the page): ` +
    `median ${kb(middle)} allocated (goal <= ${GOAL_KB} KB: ${middle <= GOAL_KB * 1024 ? 'met' : 'missed'}), ` +
    `retained after collection ${retainedPerMessage.map((bytes) => kb(bytes)).join(' / ')} per message`,
);
if (allocators && heaviest) {
  console.log('The functions that allocated most over the heaviest run (their own allocations):');
  for (const [where, bytes] of heaviestAllocators(heaviest, 25)) console.log(`  ${kb(bytes / messages).padStart(9)} per message  ${where}`);
}

if (profileFile && heaviest) writeFileSync(profileFile, JSON.stringify(heaviest.profile));

await reader.close();
await browser.close();
await site.close();
await service.close();
