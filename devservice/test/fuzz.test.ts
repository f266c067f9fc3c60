import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { request as httpRequest } from 'node:http';
import WebSocket from 'ws';
import { ROUTES } from '../src/routes/index.ts';
import { routeFixture, startTestService, type TestService } from './helpers.ts';

// Malformed input, generated from a fixed seed so a failure repeats: every REST route with bodies of the
// wrong shape, odd path parameters and queries, bytes that are not UTF-8 and nesting far deeper than any
// answer; the hub with broken frames, unknown methods and wrong arguments. The service must refuse all of it
// with a 4xx and a code (REST) or a completion error (hub), never a 5xx, an unexpected-failure text or a crash.

const SEED = 0x5eed;

function random(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)] };
}

const HUGE_NUMBERS = [1e308, -1e308, 2 ** 53 + 1, -(2 ** 63), 1e-320, 4294967297, -0, 0.5];
const ODD_TEXTS = [
  '',
  ' ',
  '\u0000',
  '%',
  '%E0%A4%A',
  '../../etc/passwd',
  '<script>',
  '\u202e',
  '😀'.repeat(500),
  'x'.repeat(5_000),
  'null',
  '{}',
];
const FIELDS = [
  'name',
  'content',
  'roleIds',
  'overrides',
  'userIds',
  'memberUserIds',
  'identifier',
  'password',
  'username',
  'email',
  'displayName',
  'token',
  'code',
  'targetUserId',
  'isMuted',
  'isTextMuted',
  'durationMinutes',
  'untilUtc',
  'reason',
  'objectKey',
  'lastReadMessageId',
  'categories',
  'channels',
  'permissions',
  'url',
  'commandId',
  'rawInput',
  'unicodeEmoji',
  'customEmojiId',
  'status',
  'channelId',
  'categoryId',
  'type',
  'topic',
  'position',
  'expiresInHours',
  'maxUses',
  'isUnlimited',
  'attachments',
  'replyToMessageId',
  'linkPreview',
  'suppressLinkPreview',
  'fileName',
  'contentType',
  'size',
  'notificationIds',
  'conversationId',
  'markAll',
  'acceptedLegalDocuments',
  'colorHex',
  'roleOrder',
  'displaySeparately',
  'mentionable',
  'allowDirectMessagesFromNonFriends',
  'isAnimated',
  'iconUrl',
];

function value(rnd: ReturnType<typeof random>, depth = 0): unknown {
  switch (Math.floor(rnd.next() * (depth > 2 ? 5 : 8))) {
    case 0:
      return rnd.pick(HUGE_NUMBERS);
    case 1:
      return rnd.pick(ODD_TEXTS);
    case 2:
      return rnd.pick([true, false, null]);
    case 3:
      return Math.floor(rnd.next() * 2000) - 1000;
    case 4:
      return rnd.pick(['general', 'demo', 'vesmaro', 'online', 'Everyone', 'Role', 'voice', 'text']);
    case 5:
      return Array.from({ length: Math.floor(rnd.next() * 4) }, () => value(rnd, depth + 1));
    default: {
      const out: Record<string, unknown> = {};
      for (let i = Math.floor(rnd.next() * 5); i > 0; i--) out[rnd.pick(FIELDS)] = value(rnd, depth + 1);
      return out;
    }
  }
}

/** A body as raw bytes: JSON of a generated value, or one of the hand-made malformed ones. */
function bodies(rnd: ReturnType<typeof random>, count: number): Buffer[] {
  const fixed = [
    Buffer.from('['.repeat(10_000) + ']'.repeat(10_000)),
    Buffer.from('{"a":'.repeat(5_000) + '1' + '}'.repeat(5_000)),
    Buffer.from([0x7b, 0x22, 0x6e, 0x61, 0x6d, 0x65, 0x22, 0x3a, 0x22, 0xc3, 0x28, 0xff, 0xfe, 0x22, 0x7d]),
    Buffer.from([0xff, 0xfe, 0xfd]),
    Buffer.from('{"content":"\\ud800"}'),
    Buffer.from('{"name": 1e999}'),
    Buffer.from('{}'),
  ];
  const generated = Array.from({ length: count }, () => Buffer.from(JSON.stringify(value(rnd)) ?? 'null'));
  return [...fixed, ...generated];
}

const PARAM_VALUES = ['%E0%A4%A', '%00', 'x'.repeat(5000), '..', '%2F..%2Fadmin', 'null', '😀'];
const QUERIES = [
  '',
  '?limit=1e309',
  '?limit=-5&before=%ZZ',
  '?q=%&cursor=%E0',
  '?limit=999999999999999999999&after=x',
  '?q=' + 'a'.repeat(5000),
];

interface RestCase {
  method: string;
  /** The route pattern with `:name` parameters; filled in once the ids are known. */
  pattern: string;
  paramKind: 'real' | number;
  query: string;
  body: Buffer;
}

const rnd = random(SEED);
const BODIES_PER_ROUTE = 8;
const routes = ROUTES.filter(([, pattern, , options]) => !options?.rawBody && pattern.startsWith('/api/'))
  // Deletions last, so the records the other routes name still exist while they run.
  .sort(([a], [b]) => Number(a === 'DELETE') - Number(b === 'DELETE'));
const restCases: RestCase[] = routes.flatMap(([method, pattern]) => {
  const hasParams = pattern.includes(':');
  return [
    ...bodies(rnd, BODIES_PER_ROUTE).map((body) => ({ method, pattern, paramKind: 'real' as const, query: rnd.pick(QUERIES), body })),
    ...(hasParams ? PARAM_VALUES.map((_, i) => ({ method, pattern, paramKind: i, query: '', body: Buffer.from('{}') })) : []),
  ];
});

type HubFrame = string | Buffer;
const HUB_METHODS = [
  'Ping',
  'JoinServer',
  'LeaveServer',
  'JoinChannel',
  'LeaveChannel',
  'JoinConversation',
  'LeaveConversation',
  'StartTyping',
  'StartConversationTyping',
];
const hubCases: HubFrame[] = [
  ...HUB_METHODS.flatMap((target) => [
    { type: 1, invocationId: '1', target, arguments: [] },
    { type: 1, invocationId: '2', target, arguments: [1e308, 'extra', null] },
    { type: 1, invocationId: '3', target, arguments: [{ id: 'x' }] },
    { type: 1, invocationId: '4', target, arguments: ['x'.repeat(100_000)] },
    { type: 1, invocationId: '5', target, arguments: 'not a list' },
    { type: 1, invocationId: '6', target },
    { type: 1, invocationId: '7', target, arguments: [value(rnd), value(rnd)] },
  ]),
  { type: 4, invocationId: 'stream', target: 'Ping', arguments: [] },
  { type: 5, invocationId: 'cancel' },
  { type: 6 },
  ...Array.from({ length: 40 }, (_, i) => ({
    type: 1,
    invocationId: `u${i}`,
    target: rnd.pick(['', 'joinServer', 'Nope', '__proto__', 'constructor', 'toString']) + i,
    arguments: [value(rnd)],
  })),
  ...Array.from({ length: 40 }, () => ({ type: 1, invocationId: value(rnd), target: value(rnd), arguments: value(rnd) })),
].map((message): HubFrame => JSON.stringify(message) + '\x1e');
// Bytes that are not UTF-8 inside an otherwise well-formed invocation.
hubCases.push(
  Buffer.concat([
    Buffer.from('{"type":1,"invocationId":"utf8","target":"JoinServer","arguments":["'),
    Buffer.from([0xc3, 0x28, 0xff]),
    Buffer.from('"]}\x1e'),
  ]),
);
// Frames that end the connection (the hub closes it as a protocol error); each runs on a fresh connection.
const hubBreakingCases: HubFrame[] = [
  'not json\x1e',
  '['.repeat(100_000) + ']'.repeat(100_000) + '\x1e',
  JSON.stringify({ type: 1, invocationId: 'deep', target: 'JoinServer', arguments: JSON.parse('['.repeat(1000) + ']'.repeat(1000)) }) +
    '\x1e',
  JSON.stringify({ type: 99 }) + '\x1e',
  JSON.stringify({ type: '1', target: 'Ping' }) + '\x1e',
  JSON.stringify(null) + '\x1e',
  Buffer.from([0xff, 0xfe, 0x1e]),
  'x'.repeat(3 * 1024 * 1024),
];

let svc: TestService;
let token = '';
const ids: Record<string, string> = {};

beforeAll(async () => {
  svc = await startTestService('demo');
  const fixture = await routeFixture(svc);
  token = fixture.token;
  Object.assign(ids, fixture.ids);
});
afterAll(() => svc.close());

/** Raw HTTP, so bodies that are not JSON or not UTF-8 go out exactly as made. */
function send(method: string, path: string, body: Buffer): Promise<{ status: number; text: string }> {
  const url = new URL(svc.origin + path);
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      {
        host: url.hostname,
        port: url.port,
        path: url.pathname + url.search,
        method,
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', 'Content-Length': body.length },
      },
      (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (c: Buffer) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, text: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

function pathOf(c: RestCase): string {
  return (
    c.pattern.replace(/:(\w+)/g, (_, key: string) =>
      c.paramKind === 'real' ? encodeURIComponent(ids[key] ?? ids.userId) : PARAM_VALUES[c.paramKind].replace(/[/?#]/g, encodeURIComponent),
    ) + c.query
  );
}

describe('fuzzing', () => {
  async function connect(): Promise<{ ws: WebSocket; received: string[]; closed: Promise<void> }> {
    const negotiate = await send('POST', '/hubs/chat/negotiate?negotiateVersion=1', Buffer.alloc(0));
    const { connectionToken } = JSON.parse(negotiate.text);
    const ws = new WebSocket(`${svc.origin.replace('http', 'ws')}/hubs/chat?id=${connectionToken}&access_token=${token}`, {
      origin: svc.origin,
    });
    const received: string[] = [];
    ws.on('message', (data) => received.push(...data.toString().split('\x1e').filter(Boolean)));
    const closed = new Promise<void>((resolve) => ws.on('close', () => resolve()));
    await new Promise<void>((resolve, reject) => {
      ws.once('open', () => resolve());
      ws.once('error', reject);
    });
    ws.send(JSON.stringify({ protocol: 'json', version: 1 }) + '\x1e');
    await waitFor(() => received.length > 0);
    received.length = 0;
    return { ws, received, closed };
  }

  async function waitFor(done: () => boolean, ms = 5000): Promise<void> {
    const end = Date.now() + ms;
    while (!done()) {
      if (Date.now() > end) throw new Error('timed out');
      await new Promise((r) => setTimeout(r, 5));
    }
  }

  const completions = (received: string[]) => received.map((text) => JSON.parse(text)).filter((m) => m.type === 3);

  it(`hub: ${hubCases.length} malformed invocations on one connection are answered, ${hubBreakingCases.length} broken frames close only their own connection`, async () => {
    const { ws, received } = await connect();
    for (const frame of hubCases) ws.send(frame);
    ws.send(JSON.stringify({ type: 1, invocationId: 'last', target: 'Ping', arguments: [] }) + '\x1e');
    await waitFor(() => completions(received).some((m) => m.invocationId === 'last'));
    const unexpected = completions(received).filter((m) => /unexpected/i.test(String(m.error)));
    expect(unexpected).toEqual([]);
    // Every invocation that carried an id was answered, with an error unless it named a method rightly.
    expect(completions(received).length).toBeGreaterThanOrEqual(HUB_METHODS.length * 7);

    for (const frame of hubBreakingCases) {
      const broken = await connect();
      broken.ws.send(frame);
      const ended = await Promise.race([broken.closed.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
      expect(ended, String(frame).slice(0, 60)).toBe(true);
    }

    // The first connection still works, and so does the rest of the service.
    ws.send(JSON.stringify({ type: 1, invocationId: 'after', target: 'JoinServer', arguments: [ids.serverId] }) + '\x1e');
    await waitFor(() => completions(received).some((m) => m.invocationId === 'after'));
    expect(completions(received).find((m) => m.invocationId === 'after')).toEqual({ type: 3, invocationId: 'after', result: null });
    ws.close();
    expect((await send('GET', '/api/health', Buffer.alloc(0))).status).toBe(200);
  }, 60_000);

  it(`REST: ${restCases.length} malformed requests over ${routes.length} routes answer without a server error`, async () => {
    const failures: string[] = [];
    for (const c of restCases) {
      const path = pathOf(c);
      const res = await send(c.method, path, c.body);
      let code: unknown;
      try {
        code = JSON.parse(res.text).code;
      } catch {
        code = undefined;
      }
      if (res.status >= 500 || (res.status >= 400 && typeof code !== 'string')) {
        failures.push(
          `${c.method} ${path.slice(0, 120)} ${c.body.subarray(0, 60).toString('utf8')} -> ${res.status} ${res.text.slice(0, 100)}`,
        );
      }
    }
    expect(failures).toEqual([]);
    expect((await send('GET', '/api/health', Buffer.alloc(0))).status).toBe(200);
  }, 120_000);
});
