import type { ServerResponse } from 'node:http';
import type { Router } from '../core/http.ts';
import { HANDLED, readRawBody, sendJson } from '../core/http.ts';
import type { Service } from '../core/service.ts';
import { ApiError, badRequest } from '../core/errors.ts';
import { secretToken } from '../core/ids.ts';
import { parseMultipart } from '../core/multipart.ts';
import type { Upload } from '../core/state.ts';
import { objectBody, optionalNumber, optionalString } from '../domain/validate.ts';

const SAFE_NAME = /[^A-Za-z0-9._-]+/g;

export function createUploadSession(
  svc: Service,
  purpose: Upload['purpose'],
  ownerId: string,
  scopeId: string | null,
  rawBody: unknown,
  invalidCode = 'messages.attachment_upload_invalid',
) {
  const b = objectBody(rawBody, invalidCode);
  const fileName = (optionalString(b, 'fileName', invalidCode, 255) ?? '').trim();
  const contentType = (optionalString(b, 'contentType', invalidCode, 255) ?? 'application/octet-stream').trim() || 'application/octet-stream';
  const size = optionalNumber(b, 'size', invalidCode) ?? 0;
  if (!fileName || /[\\/\u0000]/.test(fileName) || fileName === '.' || fileName === '..') {
    throw badRequest(purpose === 'attachment' ? 'messages.attachment_file_name_invalid' : 'moderation.server_media_invalid', 'The file name is invalid.');
  }
  if (size < 0 || size > svc.config.uploadLimitBytes) {
    throw badRequest(purpose === 'attachment' ? 'messages.attachment_limit_exceeded' : 'moderation.server_media_invalid', 'The file is too large.', {
      maxBytes: svc.config.uploadLimitBytes,
    });
  }
  if (purpose !== 'attachment' && !contentType.startsWith('image/')) {
    throw badRequest('moderation.server_media_invalid', 'Only images are accepted here.');
  }
  const objectKey = `${purpose}/${svc.nextId()}/${fileName.replace(SAFE_NAME, '_')}`;
  const policy = secretToken(24);
  const upload: Upload = {
    objectKey,
    purpose,
    ownerId,
    scopeId,
    fileName,
    contentType,
    declaredSize: size,
    policy,
    policyExpiresAt: new Date(Date.now() + svc.config.uploadPolicySeconds * 1000).toISOString(),
    stored: false,
    sizeBytes: 0,
    consumed: false,
  };
  svc.state.uploads[objectKey] = upload;
  return {
    uploadUrl: `${svc.origin}/storage/upload`,
    fields: { key: objectKey, 'Content-Type': contentType, policy },
    objectKey,
    publicUrl: `${svc.origin}/storage/objects/${objectKey}`,
  };
}

/** The stored upload behind an object key handed back by a client, checked for owner and purpose. */
export function takeUpload(svc: Service, objectKey: unknown, purpose: Upload['purpose'], ownerId: string, scopeId: string | null, code: string): Upload {
  const upload = typeof objectKey === 'string' ? svc.state.uploads[objectKey] : undefined;
  if (!upload || upload.purpose !== purpose || upload.ownerId !== ownerId || upload.scopeId !== scopeId || !upload.stored || upload.consumed) {
    throw badRequest(code, 'The upload is invalid.');
  }
  return upload;
}

export const objectPath = (key: string) => `/storage/objects/${key}`;

export function registerStorageRoutes(r: Router, svc: Service): void {
  r.post(
    '/storage/upload',
    async ({ req, res }) => {
      if (!svc.storageReady) {
        req.resume();
        throw new ApiError(404, 'storage.bucket_not_found', 'The storage bucket does not exist.');
      }
      const limit = svc.config.uploadLimitBytes;
      let raw: Buffer;
      try {
        raw = await readRawBody(req, limit + 64 * 1024);
      } catch (e) {
        if (e instanceof ApiError && e.status === 413) throw new ApiError(413, 'storage.entity_too_large', 'Your proposed upload exceeds the maximum allowed size.');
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
      if (file.data.length > limit) throw new ApiError(413, 'storage.entity_too_large', 'Your proposed upload exceeds the maximum allowed size.');
      svc.objects.set(upload.objectKey, Buffer.from(file.data));
      upload.stored = true;
      upload.sizeBytes = file.data.length;
      if (file.contentType && upload.contentType === 'application/octet-stream') upload.contentType = file.contentType;
      svc.persist();
      res.writeHead(204);
      res.end();
      return HANDLED;
    },
    { public: true, rawBody: true },
  );
}

export function serveObject(svc: Service, res: ServerResponse, path: string): void {
  let key: string;
  try {
    key = decodeURIComponent(path.slice('/storage/objects/'.length));
  } catch {
    return sendJson(res, 400, { code: 'request.invalid', message: 'Bad path.' });
  }
  const data = svc.objects.get(key);
  if (!data) return sendJson(res, 404, { code: 'storage.no_such_key', message: 'The object does not exist.' });
  const upload = svc.state.uploads[key];
  const type = upload?.contentType ?? (key.endsWith('.png') ? 'image/png' : 'application/octet-stream');
  const headers: Record<string, string | number> = { 'Content-Type': type, 'Content-Length': data.length, 'Cache-Control': 'private, max-age=300' };
  if (upload) headers['Content-Disposition'] = `inline; filename="${upload.fileName.replace(/["\\\r\n]/g, '_')}"`;
  // Stored files are served as data, never as active content of this origin.
  headers['X-Content-Type-Options'] = 'nosniff';
  headers['Content-Security-Policy'] = "default-src 'none'; sandbox";
  res.writeHead(200, headers);
  res.end(data);
}
