import type { IncomingMessage, ServerResponse } from 'node:http';
import { ApiError } from './errors.ts';
import { parseClientJson } from './json.ts';
import type { Service } from './service.ts';

export const JSON_BODY_LIMIT = 1024 * 1024;

export interface RequestContext {
  svc: Service;
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  body: unknown;
  /** Signed-in user id; set for routes that require authentication. */
  userId: string;
}

export type Handler = (ctx: RequestContext) => unknown | Promise<unknown>;

export interface RouteOptions {
  /** Skip bearer authentication (sign-in, health, storage). */
  public?: boolean;
  /** The handler reads the raw request itself (multipart uploads). */
  rawBody?: boolean;
}

export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

/** One row of a route table: method, path pattern (":name" segments are parameters), handler, options. */
export type RouteEntry = readonly [Method, string, Handler, RouteOptions?];

interface Route {
  method: Method;
  segments: string[];
  handler: Handler;
  options: RouteOptions;
  literalCount: number;
}

/** Sentinel for handlers that wrote the response themselves. */
export const HANDLED = Symbol('handled');

export class Router {
  private routes: Route[];

  constructor(table: readonly RouteEntry[]) {
    this.routes = table.map(([method, pattern, handler, options = {}]) => {
      const segments = pattern.split('/').filter(Boolean);
      return { method, segments, handler, options, literalCount: segments.filter((s) => !s.startsWith(':')).length };
    });
  }

  list(): { method: Method; pattern: string }[] {
    return this.routes.map((r) => ({ method: r.method, pattern: '/' + r.segments.join('/') }));
  }

  /** Best match (most literal segments) for the path; `methodMismatch` when only other methods match. */
  match(method: string, path: string): { route: Route; params: Record<string, string> } | { methodMismatch: true } | null {
    const parts = path.split('/').filter(Boolean);
    let best: { route: Route; params: Record<string, string> } | null = null;
    let pathMatched = false;
    for (const route of this.routes) {
      if (route.segments.length !== parts.length) continue;
      const params: Record<string, string> = {};
      let ok = true;
      for (let i = 0; i < parts.length; i++) {
        const seg = route.segments[i];
        if (seg.startsWith(':')) {
          let value: string;
          try {
            value = decodeURIComponent(parts[i]);
          } catch {
            ok = false;
            break;
          }
          params[seg.slice(1)] = value;
        } else if (seg !== parts[i]) {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      if (!best || route.literalCount > best.route.literalCount) best = { route, params };
    }
    if (best) return best;
    return pathMatched ? { methodMismatch: true } : null;
  }
}

export function readRawBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] ?? 0);
    if (declared > limit) {
      req.resume();
      reject(new ApiError(413, 'request.too_large', `The request body exceeds ${limit} bytes.`));
      return;
    }
    const chunks: Buffer[] = [];
    let size = 0;
    let failed = false;
    req.on('data', (chunk: Buffer) => {
      if (failed) return;
      size += chunk.length;
      if (size > limit) {
        failed = true;
        reject(new ApiError(413, 'request.too_large', `The request body exceeds ${limit} bytes.`));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => !failed && resolve(Buffer.concat(chunks)));
    req.on('error', (err) => !failed && reject(err));
  });
}

export async function readJsonBody(req: IncomingMessage): Promise<unknown> {
  const raw = await readRawBody(req, JSON_BODY_LIMIT);
  if (raw.length === 0) return undefined;
  try {
    return parseClientJson(raw.toString('utf8'));
  } catch {
    throw new ApiError(400, 'request.invalid_json', 'The request body is not valid JSON.');
  }
}

export function sendJson(res: ServerResponse, status: number, body: unknown): void {
  if (res.headersSent) return;
  if (body === undefined) {
    res.writeHead(status === 200 ? 204 : status);
    res.end();
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

const LOOPBACK_ORIGIN = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/;

/** The app's origins: the desktop scheme and loopback pages. Others get no CORS grant. */
export function allowedOrigin(origin: string | undefined): string | null {
  if (!origin) return null;
  if (origin === 'vesmaro-app://localhost' || LOOPBACK_ORIGIN.test(origin)) return origin;
  return null;
}

export function applyCors(req: IncomingMessage, res: ServerResponse): void {
  const origin = allowedOrigin(req.headers.origin);
  if (!origin) return;
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Allow-Credentials', 'true');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
  const requested = req.headers['access-control-request-headers'];
  res.setHeader(
    'Access-Control-Allow-Headers',
    typeof requested === 'string' && requested.length > 0
      ? requested
      : 'Authorization, Content-Type, X-Requested-With, X-SignalR-User-Agent',
  );
  res.setHeader('Access-Control-Max-Age', '600');
}
