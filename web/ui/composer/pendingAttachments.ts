// Files waiting to be sent with a message: which files are taken, and their upload state.
import { t } from '../../core/i18n';

export const MAX_ATTACHMENTS = 5;
/** 25 MB per file. */
export const MAX_ATTACHMENT_BYTES = 26_214_400;

export type AttachmentStatus = 'pending' | 'uploading' | 'uploaded' | 'error';

export interface PendingAttachment {
  id: string;
  file: File;
  /** A local address of an image file for its preview, released with the attachment. */
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: AttachmentStatus;
  error: string | null;
}

/**
 * Which files may be added to a list that holds `count` already: a blank name, an empty file, one above
 * 25 MB, or one beyond the fifth is refused.
 */
export function acceptFiles<F extends Pick<File, 'name' | 'size'>>(count: number, files: readonly F[]): { accepted: F[]; refused: number } {
  const accepted: F[] = [];
  let refused = 0;
  for (const file of files) {
    const fits = file.name.trim() !== '' && file.size > 0 && file.size <= MAX_ATTACHMENT_BYTES && count + accepted.length < MAX_ATTACHMENTS;
    if (fits) accepted.push(file);
    else refused++;
  }
  return { accepted, refused };
}

export function newAttachment(file: File): PendingAttachment {
  return {
    id: crypto.randomUUID(),
    file,
    previewUrl: file.type.startsWith('image/') ? URL.createObjectURL(file) : null,
    objectKey: null,
    publicUrl: null,
    status: 'pending',
    error: null,
  };
}

export function releaseAttachment(attachment: PendingAttachment): void {
  if (attachment.previewUrl) URL.revokeObjectURL(attachment.previewUrl);
}

/** The state line of an attachment: "Uploading", "Ready" or the error. */
export function attachmentStatusText(attachment: Pick<PendingAttachment, 'status' | 'error'>): string | null {
  if (attachment.status === 'uploading') return t('chat.attachment.uploading');
  if (attachment.status === 'uploaded') return t('chat.attachment.ready');
  if (attachment.status === 'error') return attachment.error;
  return null;
}
