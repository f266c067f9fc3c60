// The storage upload step shared by attachments, server icons and backgrounds, emojis and avatars: ask the
// service for an upload session, then post the file to the storage service with the session's fields
// (through the desktop host when it is there, else directly from the page).
import type { UploadFileInfo, UploadSession } from '../core/api/records';
import { uploadToPresignedPost } from './transfer';

const TYPES_BY_EXTENSION: Record<string, string> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  webp: 'image/webp',
  gif: 'image/gif',
  pdf: 'application/pdf',
};

/** The file's own type; when the system gives none, one from the lower-case extension. */
export function uploadContentType(file: Pick<File, 'name' | 'type'>): string {
  if (file.type) return file.type;
  const dot = file.name.lastIndexOf('.');
  const extension = dot >= 0 ? file.name.slice(dot + 1).toLowerCase() : '';
  return TYPES_BY_EXTENSION[extension] ?? 'application/octet-stream';
}

/** A failure of the storage service itself; its message is the text to show. */
export class StorageUploadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'StorageUploadError';
  }
}

export interface StoredUpload {
  objectKey: string;
  publicUrl: string;
}

/**
 * Uploads the file through a fresh upload session. A failure of the session request comes as the service's
 * error; a failure of the storage step as a `StorageUploadError`.
 */
export async function uploadThroughSession(
  file: File,
  createSession: (info: UploadFileInfo) => Promise<UploadSession>,
): Promise<StoredUpload> {
  const session = await createSession({ fileName: file.name, contentType: uploadContentType(file), size: file.size });
  try {
    await uploadToPresignedPost(session, file);
  } catch (err) {
    throw new StorageUploadError(err instanceof Error ? err.message : String(err));
  }
  return { objectKey: session.objectKey, publicUrl: session.publicUrl };
}
