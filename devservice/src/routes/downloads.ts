import type { ServerResponse } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { resolve, sep } from 'node:path';
import type { Service } from '../core/service.ts';
import { sendJson } from '../core/http.ts';

/** Serves files of the configured downloads directory (release manifests and packages for updater tests). */
export function serveDownload(svc: Service, res: ServerResponse, path: string): void {
  const root = svc.config.downloadsDir;
  if (!root) return sendJson(res, 404, { code: 'not_found', message: 'Not found.' });
  let rel: string;
  try {
    rel = decodeURIComponent(path.slice('/downloads/'.length));
  } catch {
    return sendJson(res, 400, { code: 'request.invalid', message: 'Bad path.' });
  }
  const base = resolve(root);
  const file = resolve(base, rel);
  if (!file.startsWith(base + sep)) return sendJson(res, 404, { code: 'not_found', message: 'Not found.' });
  let size: number;
  try {
    const st = statSync(file);
    if (!st.isFile()) throw new Error('not a file');
    size = st.size;
  } catch {
    return sendJson(res, 404, { code: 'not_found', message: 'Not found.' });
  }
  const type = file.endsWith('.json') ? 'application/json' : 'application/octet-stream';
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': size });
  createReadStream(file).pipe(res);
}
