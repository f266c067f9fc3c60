import type { IncomingMessage, ServerResponse } from 'node:http';
import { ApiError } from './core/errors.ts';
import { applyCors, HANDLED, readJsonBody, sendJson, type Router } from './core/http.ts';
import type { Service } from './core/service.ts';
import { HUB_PATH, type Hub } from './hub/hub.ts';
import { handleControl } from './control/routes.ts';
import { redact, type ControlState, type RequestLogEntry } from './control/state.ts';
import { serveDownload } from './routes/downloads.ts';
import { serveObject } from './routes/storage.ts';

export interface Pipeline {
  svc: Service;
  control: ControlState;
  router: Router;
  hub: Hub;
}

/**
 * One HTTP request: CORS, the control interface, downloads and stored files, then (logged, and subject to the
 * control interface's faults and delays) hub negotiation and the REST routes.
 */
export async function handleRequest({ svc, control, router, hub }: Pipeline, req: IncomingMessage, res: ServerResponse): Promise<void> {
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
    return handleControl(svc, control, req, res, url);
  }
  if (path.startsWith('/downloads/') && method === 'GET') return serveDownload(svc, res, path);
  if (path.startsWith('/storage/objects/') && (method === 'GET' || method === 'HEAD')) return serveObject(svc, res, path, url.searchParams);

  const logEntry: RequestLogEntry = { at: svc.now(), method, path, query: url.search, status: 0, userId: null, body: undefined };
  if (path.startsWith('/api/') || path.startsWith(HUB_PATH) || path.startsWith('/storage/')) control.logRequest(logEntry);
  res.on('finish', () => (logEntry.status = res.statusCode));

  const delay = control.takeDelay(method, path);
  if (delay) await new Promise((r) => setTimeout(r, delay.ms));
  const fault = control.takeFault(method, path);
  if (fault) {
    req.resume();
    return sendJson(res, fault.status, fault.body ?? { code: 'control.injected_fault', message: 'Injected failure.' });
  }

  try {
    if (path === `${HUB_PATH}/negotiate` && method === 'POST') {
      req.resume();
      const user = svc.authenticate(req);
      logEntry.userId = user.id;
      return sendJson(res, 200, hub.negotiate(user.id, url.searchParams));
    }
    const match = router.match(method, path);
    if (!match) throw new ApiError(404, 'not_found', 'Not found.');
    if ('methodMismatch' in match) throw new ApiError(405, 'method_not_allowed', 'Method not allowed.');
    const { route, params } = match;
    let userId = '';
    if (!route.options.public) {
      userId = svc.authenticate(req).id;
      logEntry.userId = userId;
    }
    const body = route.options.rawBody ? undefined : await readJsonBody(req);
    logEntry.body = redact(body);
    const result = await route.handler({ svc, req, res, method, path, params, query: url.searchParams, body, userId });
    if (result === HANDLED) return;
    if (method !== 'GET') svc.persist();
    sendJson(res, 200, result);
  } catch (err) {
    if (err instanceof ApiError) return sendJson(res, err.status, err.body());
    console.error('[devservice] request failed', method, path, err);
    sendJson(res, 500, { code: 'server.error', message: 'Internal error.' });
  }
}
