import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

// A small loopback HTTP server for tests: records every request (preflights
// excluded) and answers through a replaceable handler. It answers CORS like
// the service does, because the page's XMLHttpRequest enforces it.

export interface RecordedRequest {
  method: string;
  path: string;
  /** The raw path and query as sent, before decoding. */
  rawUrl: string;
  query: Record<string, string>;
  body: unknown;
  authorization: string | null;
}

export interface Reply {
  status?: number;
  body?: unknown;
  delayMs?: number;
}

export type Handler = (request: RecordedRequest) => Reply | undefined | Promise<Reply | undefined>;

export interface TestServer {
  origin: string;
  requests: RecordedRequest[];
  setHandler(handler: Handler): void;
  /** Requests to paths that end with the given text. */
  requestsTo(pathSuffix: string): RecordedRequest[];
  reset(): void;
  close(): Promise<void>;
}

function readBody(req: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function corsHeaders(req: IncomingMessage): Record<string, string> {
  return {
    'Access-Control-Allow-Origin': req.headers.origin ?? '*',
    'Access-Control-Allow-Headers': 'Authorization, Content-Type',
    'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
    Vary: 'Origin',
  };
}

export async function startTestServer(initial: Handler = () => undefined): Promise<TestServer> {
  let handler = initial;
  const requests: RecordedRequest[] = [];

  const server: Server = createServer(async (req: IncomingMessage, res: ServerResponse) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, corsHeaders(req)).end();
      return;
    }
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const text = await readBody(req);
    let body: unknown = null;
    if (text !== '') {
      try {
        body = JSON.parse(text);
      } catch {
        body = text;
      }
    }
    const recorded: RecordedRequest = {
      method: req.method ?? 'GET',
      path: url.pathname,
      rawUrl: req.url ?? '/',
      query: Object.fromEntries(url.searchParams),
      body,
      authorization: req.headers.authorization ?? null,
    };
    requests.push(recorded);
    let reply: Reply | undefined;
    try {
      reply = await handler(recorded);
    } catch (error) {
      reply = { status: 500, body: { message: String(error) } };
    }
    const { status = 200, body: replyBody = {}, delayMs = 0 } = reply ?? {};
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    res.writeHead(status, { ...corsHeaders(req), 'Content-Type': 'application/json' });
    res.end(replyBody === undefined ? '' : JSON.stringify(replyBody));
  });

  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    setHandler(next) {
      handler = next;
    },
    requestsTo(pathSuffix) {
      return requests.filter((r) => r.path.endsWith(pathSuffix));
    },
    reset() {
      requests.length = 0;
      handler = initial;
    },
    close() {
      server.closeAllConnections();
      return new Promise<void>((resolve, reject) => server.close((error) => (error ? reject(error) : resolve())));
    },
  };
}

function base64Url(text: string): string {
  return Buffer.from(text, 'utf8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** An unsigned token whose payload carries the given claims. */
export function makeToken(claims: Record<string, unknown>): string {
  return `${base64Url(JSON.stringify({ alg: 'none', typ: 'JWT' }))}.${base64Url(JSON.stringify(claims))}.sig`;
}

/** A token that expires the given number of seconds from now. */
export function tokenExpiringIn(seconds: number, subject = 'user-1'): string {
  return makeToken({ sub: subject, exp: Math.floor(Date.now() / 1000) + seconds, jti: Math.random().toString(36).slice(2) });
}
