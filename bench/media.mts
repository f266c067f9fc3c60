// Figures of the media stand-in (devservice/src/media): join time to the first received audio
// packet, and the stand-in's CPU with N participants in one room, each publishing a 50 packet/s
// Opus-sized stream that the stand-in forwards to the N-1 others. The stand-in runs in a process of
// its own; the participants (werift, in this process) share the same two cores. Loopback only.
// "fan-out kept": packets sent / (packets received × (N-1)); "delivered": packets the participants
// got / packets the stand-in sent.
// With --browser, also the join time of livekit-client in Chromium (tests/e2e's voice room page):
// its connect (which first tries /rtc/v1 and falls back to /rtc) until the first inbound audio packet.
// Run: node_modules/.bin/tsx bench/media.mts [--browser] [N ...]   (default: 2 5 10 15 20)
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { mintRoomToken } from '../devservice/src/media/tokens.ts';
import { MediaProbe } from '../devservice/test/support/mediaProbe.ts';

const SIZES = process.argv
  .slice(2)
  .map(Number)
  .filter((n) => n > 1);
const sizes = SIZES.length ? SIZES : [2, 5, 10, 15, 20];
const withBrowser = process.argv.includes('--browser');
const WARMUP_MS = 3000;
const MEASURE_MS = 10_000;
const secret = randomBytes(32).toString('base64url');
const ticks = 100; // USER_HZ

const child = spawn(process.execPath, ['--import', 'tsx', new URL('./media-server.mts', import.meta.url).pathname], {
  env: { ...process.env, MEDIA_BENCH_SECRET: secret },
  stdio: ['pipe', 'pipe', 'inherit'],
});
const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
const url = String((await lines.next()).value);
const counters = async () => {
  child.stdin!.write('\n');
  return JSON.parse(String((await lines.next()).value)) as { received: number; sent: number };
};
const cpuSeconds = () => {
  const fields = readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticks;
};
const rssMiB = () => {
  const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : 0;
};
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const token = (identity: string, room: string) =>
  mintRoomToken('devkey', secret, { identity, name: identity, room, canPublish: true, ttl: 600 });
const until = async (check: () => boolean, ms: number) => {
  const end = Date.now() + ms;
  while (!check() && Date.now() < end) await sleep(5);
  return check();
};

// Join time: the second participant's connect (signal, join answer, subscriber negotiation, ICE,
// DTLS) until its first packet of the first participant's microphone, over a few rounds.
const joinTimes: number[] = [];
for (let round = 0; round < 5; round++) {
  const room = `bench-join-${round}`;
  const speaker = await MediaProbe.connect(url, await token('speaker', room));
  await speaker.publishMicrophone();
  const t0 = performance.now();
  const listener = await MediaProbe.connect(url, await token('listener', room));
  if (await until(() => listener.firstPacketAt !== null, 10_000)) joinTimes.push(performance.now() - t0);
  await Promise.all([listener.leave(), speaker.leave()]);
}
joinTimes.sort((a, b) => a - b);
console.log(
  `join to first received audio packet: median ${joinTimes[Math.floor(joinTimes.length / 2)].toFixed(0)} ms ` +
    `(min ${joinTimes[0].toFixed(0)}, max ${joinTimes[joinTimes.length - 1].toFixed(0)}, ${joinTimes.length} rounds)`,
);

if (withBrowser) {
  const { launchChromium } = await import('../tests/e2e/support/chromium.ts');
  const { buildVoiceRoomPage } = await import('../tests/e2e/support/voiceRoomPage.ts');
  const { serveStatic } = await import('../tests/e2e/support/staticServer.ts');
  const site = await serveStatic(await buildVoiceRoomPage());
  const browser = await launchChromium([
    '--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream',
    '--allow-loopback-in-peer-connection',
    '--disable-features=WebRtcHideLocalIpsWithMdns',
    '--autoplay-policy=no-user-gesture-required',
  ]);
  const times: number[] = [];
  for (let round = 0; round < 5; round++) {
    const room = `bench-browser-${round}`;
    const speaker = await MediaProbe.connect(url, await token('speaker', room));
    await speaker.publishMicrophone();
    const page = await (await browser.newContext()).newPage();
    await page.goto(site.origin + '/');
    const ms = await page.evaluate(
      async ([u, t]) => {
        const v = (window as any).voiceTest;
        const t0 = performance.now();
        await v.join(u, t);
        for (;;) {
          const got = await v.inbound('speaker');
          if (got.some((r: { packetsReceived: number }) => r.packetsReceived > 0)) return performance.now() - t0;
          await new Promise((r) => setTimeout(r, 5));
        }
      },
      [url, await token(`listener-${round}`, room)] as const,
    );
    times.push(ms);
    await page.context().close();
    await speaker.leave();
  }
  times.sort((a, b) => a - b);
  console.log(
    `livekit-client in Chromium, connect to first received audio packet: median ${times[2].toFixed(0)} ms ` +
      `(min ${times[0].toFixed(0)}, max ${times[4].toFixed(0)}, 5 rounds)`,
  );
  await browser.close();
  await site.close();
}

console.log('participants  published in/s  forwarded out/s  fan-out kept  delivered  stand-in CPU  CPU µs/packet  RSS');
for (const n of sizes) {
  const room = `bench-${n}`;
  const probes: MediaProbe[] = [];
  for (let i = 0; i < n; i++) {
    const p = await MediaProbe.connect(url, await token(`p${i}`, room));
    await p.publishMicrophone(30);
    probes.push(p);
  }
  await until(() => probes.every((p) => p.received.size === n - 1), 20_000);
  await sleep(WARMUP_MS);
  const c0 = await counters();
  const cpu0 = cpuSeconds();
  const got0 = probes.reduce((s, p) => s + p.totalReceived(), 0);
  const t0 = performance.now();
  await sleep(MEASURE_MS);
  const seconds = (performance.now() - t0) / 1000;
  const cpu = (cpuSeconds() - cpu0) / seconds;
  const c1 = await counters();
  const got = probes.reduce((s, p) => s + p.totalReceived(), 0) - got0;
  const inRate = (c1.received - c0.received) / seconds;
  const outRate = (c1.sent - c0.sent) / seconds;
  const kept = outRate / (inRate * (n - 1));
  const delivered = got / seconds / outRate;
  const perPacket = (cpu * 1e6) / (inRate + outRate);
  console.log(
    `${String(n).padStart(12)}  ${inRate.toFixed(0).padStart(14)}  ${outRate.toFixed(0).padStart(15)}  ` +
      `${(100 * kept).toFixed(0).padStart(10)} %  ${(100 * delivered).toFixed(0).padStart(7)} %  ` +
      `${(100 * cpu).toFixed(0).padStart(10)} %  ${perPacket.toFixed(0).padStart(13)}  ${rssMiB().toFixed(0)} MiB`,
  );
  await Promise.all(probes.map((p) => p.leave()));
  await sleep(500);
}
child.stdin!.end();
await new Promise((r) => child.once('exit', r));
process.exit(0);
