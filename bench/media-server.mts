// The media stand-in alone in its own process, for bench/media.mts: prints its address, then the
// counters whenever it reads a line on standard input.
import { startMediaServer } from '../devservice/src/media/server.ts';

const server = await startMediaServer({
  apiKey: 'devkey',
  apiSecret: process.env.MEDIA_BENCH_SECRET ?? '',
  log: () => undefined,
});
console.log(server.url);
process.stdin.setEncoding('utf8');
process.stdin.on('data', () => console.log(JSON.stringify(server.counters())));
process.stdin.on('end', () => void server.close().then(() => process.exit(0)));
