// Attachment upload and download: through the desktop host when it is there, else the browser's own way.
import { t } from '../core/i18n';
import { serviceAddress } from '../core/urls';
import { withoutHiddenCharacters } from '../core/otherText';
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
 * through JSON; the host sends while the pieces come in. The host also takes the bytes inline, as a list of
 * byte values or as base64 text.
 */
export type FileBytesEncoding = 'stream' | 'base64' | 'numbers';

/** Where on the app's own origin the host takes a file's body for the next transfer command. */
const STAGED_FILE_PATH = '/.host/staged-file';

/**
 * The largest piece of a file posted to the host at once. Pieces go as array buffers: the desktop web view
 * cannot hand a Blob body to the host (it crashes), and a bounded piece keeps both sides' memory small. A
 * small first piece also lets the host start sending sooner; 1 MiB pieces handed a file over quickest.
 */
export const STAGED_PIECE_BYTES = 1024 * 1024;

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

async function encodeFileBytes(file: Blob, encoding: 'base64' | 'numbers'): Promise<string | number[]> {
  if (encoding === 'base64') {
    const url = await readFile<string>(file, 'dataUrl');
    return url.slice(url.indexOf(',') + 1);
  }
  return Array.from(new Uint8Array(await readFile<ArrayBuffer>(file, 'arrayBuffer')));
}

async function postPiece(address: string, piece: ArrayBuffer): Promise<unknown> {
  const response = await fetch(address, { method: 'POST', body: piece });
  if (!response.ok) throw new Error(`staging answered ${response.status}`);
  return response.json();
}

/**
 * The file streamed to the host while the host already sends it: the first piece declares the whole size
 * and answers the command's token and the token the further pieces name; the command starts at once and
 * waits in the host for bytes not handed over yet, while the page reads the next piece as the current one
 * travels. A piece that fails gives the file up, and the command fails with it.
 */
async function uploadStreamed(command: Record<string, unknown>, file: Blob): Promise<void> {
  const read = (offset: number) => readFile<ArrayBuffer>(file.slice(offset, offset + STAGED_PIECE_BYTES), 'arrayBuffer');
  const first = await read(0);
  const answer = (await postPiece(`${STAGED_FILE_PATH}?size=${file.size}`, first)) as { token?: unknown; append?: unknown };
  const { token, append } = answer;
  if (typeof token !== 'string' || typeof append !== 'string') throw new Error('staging answered no token');
  let sending = true;
  const sent = invoke('upload_presigned_post', { ...command, fileBytes: { staged: token } }).catch((error: unknown) => {
    sending = false; // the host has let the file go: no use handing over the rest
    throw error;
  });
  const handOver = async () => {
    let offset = first.byteLength;
    let next = offset < file.size ? read(offset) : null;
    while (next && sending) {
      const piece = await next;
      const after = offset + piece.byteLength;
      next = after < file.size ? read(after) : null;
      await postPiece(`${STAGED_FILE_PATH}?append=${encodeURIComponent(append)}&offset=${offset}`, piece);
      offset = after;
    }
  };
  const handed = handOver().catch((error: unknown) => {
    // The host may already have let the file go (its send ended); a cancel it refuses changes nothing.
    void fetch(`${STAGED_FILE_PATH}?cancel=${encodeURIComponent(append)}`, { method: 'POST' }).catch(() => undefined);
    throw error;
  });
  const [sendResult, handResult] = await Promise.allSettled([sent, handed]);
  if (sendResult.status === 'rejected') throw sendResult.reason;
  if (handResult.status === 'rejected') throw handResult.reason;
}

async function uploadThroughHost(session: PresignedPostSession, file: File): Promise<void> {
  const command = { url: session.uploadUrl, fields: session.fields, fileName: file.name };
  try {
    if (fileBytesEncoding === 'stream') await uploadStreamed(command, file);
    else await invoke('upload_presigned_post', { ...command, fileBytes: await encodeFileBytes(file, fileBytesEncoding) });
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
  // The upload address comes from the service: only an http(s) one is posted to.
  if (!serviceAddress(session.uploadUrl)) return Promise.reject(uploadFailure('chat.upload.connectionFailed'));
  return isDesktopHost() ? uploadThroughHost(session, file) : uploadThroughBrowser(session, file);
}

/** Saves an attachment: the host's save dialog on the desktop, the browser's download otherwise. */
export async function saveAttachment(url: string, fileName: string): Promise<SaveAttachmentResult> {
  // Only an http(s) address of the service is fetched or handed to the host.
  if (!serviceAddress(url)) throw new Error(t('chat.fileSaveFailed'));
  if (isDesktopHost()) {
    const path = await invoke<string | null>('download_attachment_to_path', { url, fileName });
    return path == null ? { saved: false, cancelled: true, path: null } : { saved: true, cancelled: false, path };
  }
  const link = document.createElement('a');
  link.href = url;
  // The browser saves under this name: what hides or reorders its characters goes.
  link.download = withoutHiddenCharacters(fileName);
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
