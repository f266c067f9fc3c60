import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { ApiError } from './core/errors.ts';
import { applyCors, HANDLED, readJsonBody, Router, sendJson } from './core/http.ts';
import { defaultConfig, Service, type ServiceConfig } from './core/service.ts';
import { loadObjects, loadStateFile } from './core/state.ts';
import { Hub, HUB_PATH } from './hub/hub.ts';
import { registerHubMethods } from './hub/methods.ts';
import { registerRoutes } from './routes/index.ts';
import { handleControl } from './control.ts';
import { applyScenario, type ScenarioName } from './seed.ts';
import { serveDownload } from './routes/downloads.ts';
import { serveObject } from './routes/uploads.ts';
import { startMediaServer } from './media/server.ts';
import { mediaAdmission, mediaParticipantLeft } from './domain/voice.ts';

export interface StartOptions {
  port?: number;
  host?: string;
  scenario?: ScenarioName;
  control?: boolean;
  dataFile?: string;
  downloadsDir?: string;
  /** Lifetime of access tokens in seconds. */
  accessTokenSeconds?: number;
  config?: Partial<ServiceConfig>;
  /** Where the media stand-in writes its log lines (default: the console, tagged "[media]"). */
  mediaLog?: (line: string) => void;
}

export interface RunningService {
  origin: string;
  service: Service;
  /** Method and path pattern of every REST route. */
  routes: { method: string; pattern: string }[];
  close(): Promise<void>;
}

export async function startService(options: StartOptions = {}): Promise<RunningService> {
  const svc = new Service(
    defaultConfig({
      control: options.control ?? false,
      dataFile: options.dataFile ?? null,
      downloadsDir: options.downloadsDir ?? null,
      ...(options.accessTokenSeconds ? { accessTokenSeconds: options.accessTokenSeconds } : {}),
      ...options.config,
    }),
  );
  const stored = svc.config.dataFile ? loadStateFile(svc.config.dataFile) : null;
  if (stored) {
    svc.state = stored;
    loadObjects(svc.config.dataFile!, svc.objects);
    for (const key of svc.objects.keys()) svc.writtenObjects.add(key);
  } else {
    await applyScenario(svc, options.scenario ?? 'empty');
    svc.persist();
  }

  const router = new Router();
  registerRoutes(router, svc);
  const server = createServer((req, res) => {
    handle(svc, router, req, res).catch((err) => {
      console.error('[devservice] unhandled', err);
      if (!res.headersSent) sendJson(res, 500, { code: 'server.error', message: 'Internal error.' });
    });
  });
  svc.hub = new Hub(svc);
  registerHubMethods(svc);
  svc.hub.attach(server);

  // Without an outside media server, voice grants point at the stand-in started here; it reports
  // who left its rooms the way a media server's webhooks would.
  if (!svc.config.livekitUrl) {
    svc.media = await startMediaServer({
      apiKey: svc.config.livekitApiKey,
      apiSecret: svc.config.livekitApiSecret,
      onParticipantLeft: (room, identity) => mediaParticipantLeft(svc, room, identity),
      // A token outlives a kick, a ban or a leave: only people the service has in the room enter.
      admit: (room, identity) => mediaAdmission(svc, room, identity),
      log: options.mediaLog,
    });
    svc.config.livekitUrl = svc.media.url;
  }

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 4000, options.host ?? '127.0.0.1', () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  svc.origin = `http://127.0.0.1:${port}`;
  return {
    origin: svc.origin,
    service: svc,
    routes: router.list(),
    close: () =>
      new Promise<void>((resolve) => {
        svc.hub.shutdown();
        svc.flush();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }).then(() => svc.media?.close()),
  };
}

async function handle(svc: Service, router: Router, req: IncomingMessage, res: ServerResponse): Promise<void> {
  applyCors(req, res);
  const url = new URL(req.url ?? '/', 'http://local');
  const method = req.method ?? 'GET';
  const path = url.pathname;
  if (method === 'OPTIONS') {
    res.writeHead(204);
    res.end();
    return;
  }
  if (path.startsWith('/__control/')) {
    if (!svc.config.control) return sendJson(res, 404, { code: 'not_found', message: 'Not found.' });
    return handleControl(svc, req, res, url);
  }
  if (path.startsWith('/downloads/') && method === 'GET') return serveDownload(svc, res, path);
  if (path.startsWith('/storage/objects/') && (method === 'GET' || method === 'HEAD')) return serveObject(svc, res, path);

  const logEntry = { at: svc.now(), method, path, query: url.search, status: 0, userId: null as string | null, body: undefined as unknown };
  if (path.startsWith('/api/') || path.startsWith(HUB_PATH) || path.startsWith('/storage/')) {
    svc.requestLog.push(logEntry);
    if (svc.requestLog.length > 5000) svc.requestLog.splice(0, svc.requestLog.length - 5000);
  }
  res.on('finish', () => (logEntry.status = res.statusCode));

  const delay = takeRule(svc.delays, method, path);
  if (delay) await new Promise((r) => setTimeout(r, delay.ms));
  const fault = takeRule(svc.faults, method, path);
  if (fault) {
    req.resume();
    return sendJson(res, fault.status, fault.body ?? { code: 'control.injected_fault', message: 'Injected failure.' });
  }

  try {
    if (path === `${HUB_PATH}/negotiate` && method === 'POST') {
      req.resume();
      return sendJson(res, 200, svc.hub.negotiate(req));
    }
    const match = router.match(method, path);
    if (!match) throw new ApiError(404, 'not_found', 'Not found.');
    if ('methodMismatch' in match) throw new ApiError(405, 'method_not_allowed', 'Method not allowed.');
    const { route, params } = match;
    let userId = '';
    if (!route.options.public) {
      const user = svc.authenticate(req);
      userId = user.id;
      logEntry.userId = userId;
    }
    const body = route.options.rawBody ? undefined : await readJsonBody(req);
    logEntry.body = redact(body);
    const result = await route.handler({ req, res, method, path, params, query: url.searchParams, body, userId });
    if (result === HANDLED) return;
    if (method !== 'GET') svc.persist();
    sendJson(res, 200, result);
  } catch (err) {
    if (err instanceof ApiError) return sendJson(res, err.status, err.body());
    console.error('[devservice] request failed', method, path, err);
    sendJson(res, 500, { code: 'server.error', message: 'Internal error.' });
  }
}

function takeRule<T extends { method: string | null; path: string; prefix: boolean; remaining: number | null }>(
  rules: T[],
  method: string,
  path: string,
): T | null {
  const i = rules.findIndex(
    (r) => (!r.method || r.method === method) && (r.prefix ? path.startsWith(r.path) : path === r.path),
  );
  if (i < 0) return null;
  const rule = rules[i];
  if (rule.remaining !== null) {
    rule.remaining -= 1;
    if (rule.remaining <= 0) rules.splice(i, 1);
  }
  return rule;
}

const SECRET_FIELDS = new Set(['password', 'token', 'refreshToken', 'accessToken', 'code', 'policy']);

/** The request log is readable through the control interface: secrets in bodies are masked. */
export function redact(body: unknown): unknown {
  if (Array.isArray(body)) return body.map(redact);
  if (!body || typeof body !== 'object') return body;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(body)) out[k] = SECRET_FIELDS.has(k) && typeof v === 'string' ? '***' : redact(v);
  return out;
}
