// Attachment upload and download: through the desktop host when it is there, else the browser's own way.
import { t } from '../core/i18n';
import { invoke, isDesktopHost } from './bridge';

export interface PresignedPostSession {
  uploadUrl: string;
  fields: Record<string, string>;
}

export interface SaveAttachmentResult {
  saved: boolean;
  cancelled: boolean;
  path: string | null;
}

/** A failed upload: its message is the text the composer shows, in the language of the moment it failed. */
const uploadFailure = (key: string, status?: number) => new Error(t(key, { status }));

/**
 * How the file's bytes travel to the host. `stream`: the file's body is posted to the host's own address
 * in pieces and the command names it by the one-time token the host answers, so no copy of the file passes
 * through JSON. The host also takes the bytes inline, as a list of byte values or as base64 text.
 */
export type FileBytesEncoding = 'stream' | 'base64' | 'numbers';

/** Where on the app's own origin the host takes a file's body for the next transfer command. */
const STAGED_FILE_PATH = '/.host/staged-file';

/**
 * The largest piece of a file posted to the host at once. Pieces go as array buffers: the desktop web view
 * cannot hand a Blob body to the host (it crashes), and a bounded piece keeps both sides' memory small.
 */
export const STAGED_PIECE_BYTES = 4 * 1024 * 1024;

let fileBytesEncoding: FileBytesEncoding = 'stream';

export function setFileBytesEncoding(encoding: FileBytesEncoding): void {
  fileBytesEncoding = encoding;
}

function readFile<T extends string | ArrayBuffer>(file: Blob, as: 'dataUrl' | 'arrayBuffer'): Promise<T> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as T);
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    if (as === 'dataUrl') reader.readAsDataURL(file);
    else reader.readAsArrayBuffer(file);
  });
}

// Each piece after the first names the token the previous one answered; the last token names the file.
async function stageFile(file: Blob): Promise<{ staged: string }> {
  let address = STAGED_FILE_PATH;
  let offset = 0;
  for (;;) {
    const piece = await readFile<ArrayBuffer>(file.slice(offset, offset + STAGED_PIECE_BYTES), 'arrayBuffer');
    const response = await fetch(address, { method: 'POST', body: piece });
    if (!response.ok) throw new Error(`staging answered ${response.status}`);
    const { token } = (await response.json()) as { token?: unknown };
    if (typeof token !== 'string') throw new Error('staging answered no token');
    offset += piece.byteLength;
    if (offset >= file.size || piece.byteLength === 0) return { staged: token };
    address = `${STAGED_FILE_PATH}?after=${encodeURIComponent(token)}`;
  }
}

async function encodeFileBytes(
  file: Blob,
  encoding: FileBytesEncoding,
): Promise<string | number[] | { staged: string }> {
  if (encoding === 'stream') return stageFile(file);
  if (encoding === 'base64') {
    const url = await readFile<string>(file, 'dataUrl');
    return url.slice(url.indexOf(',') + 1);
  }
  return Array.from(new Uint8Array(await readFile<ArrayBuffer>(file, 'arrayBuffer')));
}

async function uploadThroughHost(session: PresignedPostSession, file: File): Promise<void> {
  try {
    await invoke('upload_presigned_post', {
      url: session.uploadUrl,
      fields: session.fields,
      fileName: file.name,
      fileBytes: await encodeFileBytes(file, fileBytesEncoding),
    });
  } catch {
    // The host's own texts are not shown; the composer says one thing for every failed upload.
    throw uploadFailure('chat.upload.connectionFailed');
  }
}

async function uploadThroughBrowser(session: PresignedPostSession, file: File): Promise<void> {
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append('file', file, file.name);
  let response: Response;
  try {
    response = await fetch(session.uploadUrl, { method: 'POST', body: form });
  } catch {
    throw uploadFailure('chat.upload.connectionFailed');
  }
  if (response.ok) return;
  if (response.status === 404) throw uploadFailure('chat.upload.storageNotReady');
  if (response.status === 413) throw uploadFailure('chat.upload.tooLarge');
  throw uploadFailure('chat.upload.failedStatus', response.status);
}

/** Posts the file to the storage service with the fields of its upload session. */
export function uploadToPresignedPost(session: PresignedPostSession, file: File): Promise<void> {
  return isDesktopHost() ? uploadThroughHost(session, file) : uploadThroughBrowser(session, file);
}

/** Saves an attachment: the host's save dialog on the desktop, the browser's download otherwise. */
export async function saveAttachment(url: string, fileName: string): Promise<SaveAttachmentResult> {
  if (isDesktopHost()) {
    const path = await invoke<string | null>('download_attachment_to_path', { url, fileName });
    return path == null ? { saved: false, cancelled: true, path: null } : { saved: true, cancelled: false, path };
  }
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.target = '_blank';
  link.rel = 'noreferrer';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
  return { saved: true, cancelled: false, path: null };
}
