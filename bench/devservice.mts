// Figures of the local service: start-up with the demo world, REST send latency, hub fan-out to many clients.
// Run: node_modules/.bin/tsx bench/devservice.mts
import axios from 'axios';
import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import { startService } from '../devservice/src/index.ts';
import { servicePort } from './launch.mts';

const CLIENTS = 20;
const MESSAGES = 300;

const t0 = performance.now();
const svc = await startService({ port: servicePort(), scenario: 'demo', control: true });
const startMs = performance.now() - t0;

const api = axios.create({ baseURL: `${svc.origin}/api` });
const control = axios.create({ baseURL: `${svc.origin}/__control` });
const login = (await api.post('/auth/login', { identifier: 'demo', password: 'vesmaro-demo' })).data;
const auth = { headers: { Authorization: `Bearer ${login.accessToken}` } };
const w = (await control.get('/world')).data;
const general = w.servers.find((s: any) => s.name === 'Deep Circuit').channels.find((c: any) => c.name === 'general').id;

// Many listeners on the same channel: the demo user's own sessions, each a separate hub connection.
const conns = [];
let received = 0;
let lastReceipt = 0;
for (let i = 0; i < CLIENTS; i++) {
  const conn = new HubConnectionBuilder()
    .withUrl(`${svc.origin}/hubs/chat`, { accessTokenFactory: () => login.accessToken })
    .configureLogging(LogLevel.None)
    .build();
  conn.on('NewMessage', () => {
    received++;
    lastReceipt = performance.now();
  });
  await conn.start();
  await conn.invoke('JoinChannel', general);
  conns.push(conn);
}

const latencies: number[] = [];
const sendStart = performance.now();
for (let i = 0; i < MESSAGES; i++) {
  const s = performance.now();
  await api.post(`/channels/${general}/messages`, { content: `bench ${i}` }, auth);
  latencies.push(performance.now() - s);
}
const sendTotal = performance.now() - sendStart;
const deadline = Date.now() + 10_000;
while (received < CLIENTS * MESSAGES && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));

latencies.sort((a, b) => a - b);
const pct = (p: number) => latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))].toFixed(1);
console.log(`start-up with demo world: ${startMs.toFixed(0)} ms`);
console.log(
  `REST send: ${MESSAGES} messages in ${sendTotal.toFixed(0)} ms (${(MESSAGES / (sendTotal / 1000)).toFixed(0)}/s), p50 ${pct(50)} ms, p95 ${pct(95)} ms`,
);
console.log(
  `hub fan-out: ${received}/${CLIENTS * MESSAGES} NewMessage events to ${CLIENTS} connections, last one ${Math.max(0, lastReceipt - sendStart - sendTotal).toFixed(0)} ms after the last send answered`,
);
console.log(
  `memory: rss ${(process.memoryUsage().rss / 1048576).toFixed(0)} MiB, heap used ${(process.memoryUsage().heapUsed / 1048576).toFixed(0)} MiB`,
);

await Promise.all(conns.map((c) => c.stop()));
await svc.close();
