import type { ServerResponse } from 'node:http';
import { HANDLED, readRawBody, sendJson, type RequestContext, type RouteEntry } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { ApiError, badRequest } from '../core/errors.ts';
import { parseMultipart } from '../core/multipart.ts';
import { isMessageFile, signedAccessValid } from '../domain/attachmentFiles.ts';

/** The storage endpoint behind upload sessions: a multipart POST of the session's fields and the part "file". */
async function storeUpload({ svc, req, res }: RequestContext) {
  if (!svc.storageReady) {
    req.resume();
    throw new ApiError(404, 'storage.bucket_not_found', 'The storage bucket does not exist.');
  }
  const limit = svc.config.uploadLimitBytes;
  let raw: Buffer;
  try {
    raw = await readRawBody(req, limit + 64 * 1024);
  } catch (e) {
    if (e instanceof ApiError && e.status === 413)
      throw new ApiError(413, 'storage.entity_too_large', 'Your proposed upload exceeds the maximum allowed size.');
    throw e;
  }
  const parts = parseMultipart(raw, req.headers['content-type']);
  if (!parts) throw badRequest('storage.malformed_post', 'The body is not a valid multipart form.');
  const field = (name: string) => parts.find((p) => p.name === name && p.fileName === null)?.data.toString('utf8');
  const file = parts.find((p) => p.name === 'file');
  const key = field('key');
  const upload = key ? svc.state.uploads[key] : undefined;
  if (!upload || field('policy') !== upload.policy || Date.parse(upload.policyExpiresAt) <= Date.now() || upload.consumed) {
    throw new ApiError(403, 'storage.access_denied', 'Invalid or expired upload policy.');
  }
  if (!file) throw badRequest('storage.file_required', 'The form has no "file" part.');
  if (file.data.length > limit)
    throw new ApiError(413, 'storage.entity_too_large', 'Your proposed upload exceeds the maximum allowed size.');
  svc.objects.set(upload.objectKey, Buffer.from(file.data));
  upload.stored = true;
  upload.sizeBytes = file.data.length;
  if (file.contentType && upload.contentType === 'application/octet-stream') upload.contentType = file.contentType;
  svc.persist();
  res.writeHead(204);
  res.end();
  return HANDLED;
}

/** Stored files, served without a token (the key is unguessable); not a table route, the key holds slashes. */
export function serveObject(svc: Service, res: ServerResponse, path: string, query: URLSearchParams): void {
  let key: string;
  try {
    key = decodeURIComponent(path.slice('/storage/objects/'.length));
  } catch {
    return sendJson(res, 400, { code: 'request.invalid', message: 'Bad path.' });
  }
  const data = svc.objects.get(key);
  // A message's file needs an unexpired signed address (the message record's, or a fresh one).
  if (data && isMessageFile(svc, key) && !signedAccessValid(svc, key, query)) {
    return sendJson(res, 403, { code: 'storage.access_denied', message: 'The address is not signed or has expired.' });
  }
  if (!data) return sendJson(res, 404, { code: 'storage.no_such_key', message: 'The object does not exist.' });
  const upload = svc.state.uploads[key];
  const type = upload?.contentType ?? (key.endsWith('.png') ? 'image/png' : 'application/octet-stream');
  const headers: Record<string, string | number> = {
    'Content-Type': type,
    'Content-Length': data.length,
    'Cache-Control': 'private, max-age=300',
  };
  if (upload) headers['Content-Disposition'] = `inline; filename="${upload.fileName.replace(/["\\\r\n]/g, '_')}"`;
  // Stored files are served as data, never as active content of this origin.
  headers['X-Content-Type-Options'] = 'nosniff';
  headers['Content-Security-Policy'] = "default-src 'none'; sandbox";
  res.writeHead(200, headers);
  res.end(data);
}

export const storageRoutes: RouteEntry[] = [['POST', '/storage/upload', storeUpload, { public: true, rawBody: true }]];
