// Files of messages: served only through signed, expiring addresses, and gone with their message.
import { createHmac, timingSafeEqual } from 'node:crypto';
import type { Service } from '../core/service.ts';
import type { Attachment, Message } from '../core/state.ts';

/** Lifetime of the addresses in message records and of the ones the access-url route hands out. */
export const MESSAGE_FILE_URL_SECONDS = 60 * 60;
export const ACCESS_URL_SECONDS = 15 * 60;

const OBJECT_PATH = '/storage/objects/';

/**
 * Objects that belong to a sent message (seeded ones included). Until it is sent, an upload is served at its
 * plain address to the one who holds its unguessable key.
 */
export function isMessageFile(svc: Service, key: string): boolean {
  const upload = svc.state.uploads[key];
  return (upload?.purpose === 'attachment' && upload.consumed) || key.startsWith('seed/attachments/');
}

function signature(svc: Service, key: string, expires: number): string {
  return createHmac('sha256', svc.config.jwtSecret).update(`object\n${key}\n${expires}`).digest('base64url');
}

/** The absolute address of an attachment, valid for `seconds` from now. */
export function signedAttachmentUrl(svc: Service, a: Attachment, seconds: number): { url: string; expiresAt: string } {
  const expires = Math.floor(Date.now() / 1000) + seconds;
  const path = a.url.startsWith('/') ? a.url : `${OBJECT_PATH}${a.objectKey}`;
  const query = new URLSearchParams({ expires: String(expires), signature: signature(svc, a.objectKey, expires) });
  return { url: `${svc.origin}${path}?${query}`, expiresAt: new Date(expires * 1000).toISOString() };
}

/** Whether the query of a request for a message file carries a valid signature that has not expired. */
export function signedAccessValid(svc: Service, key: string, query: URLSearchParams): boolean {
  const expires = Number(query.get('expires'));
  const given = query.get('signature') ?? '';
  if (!Number.isSafeInteger(expires) || expires * 1000 <= Date.now() || !given) return false;
  const wanted = Buffer.from(signature(svc, key, expires));
  const actual = Buffer.from(given);
  return actual.length === wanted.length && timingSafeEqual(actual, wanted);
}

/** A deleted message's files are removed from storage (and from the data folder). */
export function dropMessageFiles(svc: Service, m: Message): void {
  for (const a of m.attachments) {
    svc.deleteObject(a.objectKey);
    delete svc.state.uploads[a.objectKey];
  }
  m.attachments = [];
  svc.persist();
}
