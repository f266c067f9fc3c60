// Fresh addresses of attachments. The service hands out short-lived access addresses; one fetched address
// is reused for its attachment while it is valid, so rows that scroll out of view and back do not ask
// again. The addresses are kept for the session; sign-out resets them.
import { messageApi } from '../api';
import type { Attachment } from './records';
import { warnFailure } from '../diagnostics';

interface AccessAddress {
  url: string;
  /** Milliseconds since the epoch after which the address is fetched again. */
  renewAfter: number;
}

/** Used for at most this long when the service names no expiry, and renewed this long before it. */
const DEFAULT_LIFETIME_MS = 5 * 60_000;
const RENEW_MARGIN_MS = 30_000;

const addresses = new Map<string, AccessAddress>();

function renewAfter(expiresAt: unknown, now: number): number {
  const expiry = typeof expiresAt === 'string' ? Date.parse(expiresAt) : Number.NaN;
  return Number.isNaN(expiry) ? now + DEFAULT_LIFETIME_MS : Math.min(expiry - RENEW_MARGIN_MS, now + DEFAULT_LIFETIME_MS);
}

/** An address known to be valid now, without asking. */
export function knownAccessUrl(attachmentId: string, now = Date.now()): string | null {
  const known = addresses.get(attachmentId);
  return known && known.renewAfter > now ? known.url : null;
}

/**
 * A fresh access address of the attachment; the attachment's own address when the service cannot give one.
 * `reuse` false always asks (saving a file).
 */
export async function accessUrl(
  channelId: string,
  messageId: string,
  attachment: Pick<Attachment, 'id' | 'url'>,
  reuse = true,
): Promise<string> {
  if (reuse) {
    const known = knownAccessUrl(attachment.id);
    if (known) return known;
  }
  try {
    const answer = (await messageApi.getAttachmentAccessUrl(channelId, messageId, attachment.id)) as { url?: unknown; expiresAt?: unknown };
    if (typeof answer?.url === 'string' && answer.url) {
      addresses.set(attachment.id, { url: answer.url, renewAfter: renewAfter(answer.expiresAt, Date.now()) });
      return answer.url;
    }
  } catch (err) {
    warnFailure('[chat] attachment access address failed', err);
  }
  return attachment.url;
}

/** Forgets every access address (sign-out). */
export function resetAttachmentAccess(): void {
  addresses.clear();
}
