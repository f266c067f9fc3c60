import type { Service } from '../core/service.ts';
import { badRequest } from '../core/errors.ts';
import { secretToken } from '../core/ids.ts';
import type { Upload } from '../core/state.ts';
import { objectBody, optionalNumber, optionalString } from './validate.ts';
import { ACCEPTED_IMAGE_TYPES, isImageOfType } from './images.ts';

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
  const contentType =
    (optionalString(b, 'contentType', invalidCode, 255) ?? 'application/octet-stream').trim() || 'application/octet-stream';
  const size = optionalNumber(b, 'size', invalidCode) ?? 0;
  if (!fileName || /[\\/\u0000]/.test(fileName) || fileName === '.' || fileName === '..') {
    throw badRequest(
      purpose === 'attachment' ? 'messages.attachment_file_name_invalid' : 'moderation.server_media_invalid',
      'The file name is invalid.',
    );
  }
  if (size < 0 || size > svc.config.uploadLimitBytes) {
    throw badRequest(
      purpose === 'attachment' ? 'messages.attachment_limit_exceeded' : 'moderation.server_media_invalid',
      'The file is too large.',
      {
        maxBytes: svc.config.uploadLimitBytes,
      },
    );
  }
  if (purpose !== 'attachment' && !ACCEPTED_IMAGE_TYPES.includes(contentType.toLowerCase())) {
    throw badRequest('moderation.server_media_invalid', 'Only PNG, JPEG, GIF, WebP and AVIF images are accepted here.', {
      accepted: ACCEPTED_IMAGE_TYPES.join(', '),
    });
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
export function takeUpload(
  svc: Service,
  objectKey: unknown,
  purpose: Upload['purpose'],
  ownerId: string,
  scopeId: string | null,
  code: string,
): Upload {
  const upload = typeof objectKey === 'string' ? svc.state.uploads[objectKey] : undefined;
  if (
    !upload ||
    upload.purpose !== purpose ||
    upload.ownerId !== ownerId ||
    upload.scopeId !== scopeId ||
    !upload.stored ||
    upload.consumed
  ) {
    throw badRequest(code, 'The upload is invalid.');
  }
  return upload;
}

/**
 * An upload that an avatar, icon, background or emoji takes: as `takeUpload`, and the stored bytes must be an
 * image of the declared type, so a file that only claims to be one is refused.
 */
export function takeImageUpload(
  svc: Service,
  objectKey: unknown,
  purpose: Exclude<Upload['purpose'], 'attachment'>,
  ownerId: string,
  scopeId: string | null,
): Upload {
  const code = 'moderation.server_media_invalid';
  const upload = takeUpload(svc, objectKey, purpose, ownerId, scopeId, code);
  const bytes = svc.objects.get(upload.objectKey);
  if (!bytes || !isImageOfType(bytes, upload.contentType)) throw badRequest(code, 'The file is not an image of the declared type.');
  return upload;
}

export const objectPath = (key: string) => `/storage/objects/${key}`;
