// Fresh addresses of attachments and saving them. The service hands out short-lived access addresses; one
// fetched address is reused for its attachment while it is valid, so rows that scroll out of view and back
// do not ask again.
import { messageApi } from '../../core/api';
import { t } from '../../core/i18n';
import type { Attachment } from '../../core/messages/records';
import { error as errorToast, success as successToast } from '../../core/toast/toastStore';
import { saveAttachment } from '../../desktop/transfer';
import { warnFailure } from '../../core/diagnostics';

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
export async function accessUrl(channelId: string, messageId: string, attachment: Pick<Attachment, 'id' | 'url'>, reuse = true): Promise<string> {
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
export function forgetAccessUrls(): void {
  addresses.clear();
}

/**
 * Saves an attachment with a fresh address: the save dialog in the desktop app (a cancelled dialog says
 * nothing), the browser's download elsewhere; the outcome is told in a toast.
 */
export async function saveAttachmentFile(channelId: string, messageId: string, attachment: Pick<Attachment, 'id' | 'url' | 'fileName'>): Promise<void> {
  try {
    const url = await accessUrl(channelId, messageId, attachment, false);
    const result = await saveAttachment(url, attachment.fileName);
    if (result.cancelled) return;
    successToast(t(result.path ? 'chat.fileSaved' : 'chat.downloadStarted'));
  } catch (err) {
    const message = err instanceof Error && err.message.trim() ? err.message : t('chat.fileSaveFailed');
    errorToast(message);
  }
}
