import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';
import { saveAttachment, setFileBytesEncoding, STAGED_PIECE_BYTES, uploadToPresignedPost } from './transfer';

const session = { uploadUrl: 'https://storage.example/upload', fields: { key: 'uploads/a.png', 'Content-Type': 'image/png' } };
const bytes = new Uint8Array([0, 1, 2, 250, 255, 104, 105]);

function base64Bytes(text: string): number[] {
  return Array.from(atob(text), (c) => c.charCodeAt(0));
}

describe('in the desktop host', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge();
  });
  afterEach(() => {
    bridge.remove();
    setFileBytesEncoding('stream');
    vi.unstubAllGlobals();
  });

  // A host stand-in for the staging address: the first piece declares the size, the rest append in order.
  function stagingHost(failAt?: number) {
    const posted: { url: string; method?: string; body: unknown }[] = [];
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      posted.push({ url, method: init?.method, body: init?.body });
      if (url.includes('cancel=')) return new Response('{}', { status: 200 });
      if (failAt !== undefined && posted.length === failAt) return new Response('{"error":"write"}', { status: 507 });
      if (url.includes('?size=')) return new Response(JSON.stringify({ token: 'send-token', append: 'piece-token' }), { status: 200 });
      return new Response('{}', { status: 200 });
    });
    return posted;
  }

  it.each([
    ['an empty file', 0, [0]],
    ['a small file', 7, [7]],
    ['a file of two pieces and a bit', 2 * STAGED_PIECE_BYTES + 3, [STAGED_PIECE_BYTES, STAGED_PIECE_BYTES, 3]],
  ])('streams %s to the host in bounded pieces while the host sends it', async (_, size, pieces) => {
    setFileBytesEncoding('stream');
    const content = new Uint8Array(size);
    for (let i = 0; i < size; i++) content[i] = (i * 7 + (i >> 12)) & 0xff;
    const posted = stagingHost();
    let piecesWhenSent = -1;
    bridge.handle('upload_presigned_post', () => {
      piecesWhenSent = posted.length;
      return null;
    });
    await uploadToPresignedPost(session, new File([content], 'a.png', { type: 'image/png' }));
    // Array buffers, never the Blob itself: the desktop web view cannot hand a Blob body to the host.
    expect(posted.map((p) => [p.url, p.method, (p.body as ArrayBuffer).byteLength])).toEqual(
      pieces.map((length, i) => [
        i === 0 ? `/.host/staged-file?size=${size}` : `/.host/staged-file?append=piece-token&offset=${i * STAGED_PIECE_BYTES}`,
        'POST',
        length,
      ]),
    );
    const joined = Buffer.concat(posted.map((p) => new Uint8Array(p.body as ArrayBuffer)));
    expect(joined.equals(content)).toBe(true);
    expect(piecesWhenSent).toBe(1);
    expect(bridge.calls[0].args).toEqual({
      url: session.uploadUrl,
      fields: session.fields,
      fileName: 'a.png',
      fileBytes: { staged: 'send-token' },
    });
  });

  it('gives the file up when a later piece fails, and fails with the one message', async () => {
    setFileBytesEncoding('stream');
    const posted = stagingHost(2);
    let settle: (value: unknown) => void = () => {};
    bridge.handle('upload_presigned_post', () => new Promise((resolve) => (settle = resolve)));
    const upload = uploadToPresignedPost(session, new File([new Uint8Array(2 * STAGED_PIECE_BYTES)], 'a.png'));
    // The host fails the command once the file is cancelled; here the stand-in answers when the cancel comes.
    await vi.waitFor(() => expect(posted.some((p) => p.url.includes('cancel='))).toBe(true));
    settle(Promise.reject(new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.')));
    await expect(upload).rejects.toThrow(new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.'));
    expect(posted.map((p) => p.url)).toEqual([
      `/.host/staged-file?size=${2 * STAGED_PIECE_BYTES}`,
      `/.host/staged-file?append=piece-token&offset=${STAGED_PIECE_BYTES}`,
      '/.host/staged-file?cancel=piece-token',
    ]);
  });

  it('stops handing the file over once the command has failed', async () => {
    setFileBytesEncoding('stream');
    const posted = stagingHost();
    bridge.handle('upload_presigned_post', () => {
      throw 'Dosya boyutu izin verilen sınırı aşıyor.';
    });
    await expect(uploadToPresignedPost(session, new File([new Uint8Array(3 * STAGED_PIECE_BYTES)], 'a.png'))).rejects.toThrow(
      new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.'),
    );
    expect(posted.length).toBeLessThan(3);
  });

  it('fails with the one message when the host does not take the file', async () => {
    setFileBytesEncoding('stream');
    vi.stubGlobal('fetch', async () => new Response('{"error":"write"}', { status: 507 }));
    await expect(uploadToPresignedPost(session, new File([bytes], 'a.png'))).rejects.toThrow(
      new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.'),
    );
    expect(bridge.calls).toHaveLength(0);
  });

  it.each([
    ['base64', (value: unknown) => base64Bytes(value as string)],
    ['numbers', (value: unknown) => value as number[]],
  ] as const)('uploads with the bytes as %s', async (encoding, decode) => {
    setFileBytesEncoding(encoding);
    bridge.handle('upload_presigned_post', () => null);
    await uploadToPresignedPost(session, new File([bytes], 'ekran görüntüsü.png', { type: 'image/png' }));
    expect(bridge.calls).toHaveLength(1);
    const { command, args } = bridge.calls[0];
    expect(command).toBe('upload_presigned_post');
    expect(Object.keys(args ?? {}).sort()).toEqual(['fields', 'fileBytes', 'fileName', 'url']);
    expect(args).toMatchObject({ url: session.uploadUrl, fields: session.fields, fileName: 'ekran görüntüsü.png' });
    expect(decode(args?.fileBytes)).toEqual(Array.from(bytes));
  });

  it('replaces whatever the host answered with one message', async () => {
    setFileBytesEncoding('base64');
    bridge.handle('upload_presigned_post', () => {
      throw 'Dosya boyutu izin verilen sınırı aşıyor.';
    });
    await expect(uploadToPresignedPost(session, new File([bytes], 'a.png'))).rejects.toThrow(
      new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.'),
    );
  });

  it.each([
    ['/home/ada/rapor.pdf', { saved: true, cancelled: false, path: '/home/ada/rapor.pdf' }],
    [null, { saved: false, cancelled: true, path: null }],
  ])('saves through the host dialog (answer %s)', async (answer, expected) => {
    bridge.handle('download_attachment_to_path', () => answer);
    await expect(saveAttachment('https://cdn.example/f/1', 'rapor.pdf')).resolves.toEqual(expected);
    expect(bridge.calls[0]).toEqual({
      command: 'download_attachment_to_path',
      args: { url: 'https://cdn.example/f/1', fileName: 'rapor.pdf' },
    });
  });

  it('hands the host no address but an http(s) one, to save from or to upload to', async () => {
    bridge.handle('download_attachment_to_path', () => '/home/ada/x');
    bridge.handle('upload_presigned_post', () => null);
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', '/storage/objects/x']) {
      await expect(saveAttachment(url, 'a.txt')).rejects.toThrow();
      await expect(uploadToPresignedPost({ ...session, uploadUrl: url }, new File([new Uint8Array(3)], 'a.png'))).rejects.toThrow();
    }
    expect(bridge.calls).toEqual([]);
  });

  it('passes a failed download on as the host said it', async () => {
    bridge.handle('download_attachment_to_path', () => {
      throw 'Dosya indirilemedi.';
    });
    await expect(saveAttachment('https://cdn.example/f/1', 'a')).rejects.toBe('Dosya indirilemedi.');
  });
});

describe('in a plain browser', () => {
  it('saves by clicking a download link', async () => {
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    await expect(saveAttachment('https://cdn.example/f/1', 'rapor.pdf')).resolves.toEqual({
      saved: true,
      cancelled: false,
      path: null,
    });
    click.mockRestore();
    expect(clicked).toHaveLength(1);
    const [link] = clicked;
    expect([link.href, link.download, link.target, link.rel]).toEqual(['https://cdn.example/f/1', 'rapor.pdf', '_blank', 'noreferrer']);
    expect(link.isConnected).toBe(false);
  });

  it('saves under the name without its hidden and reordering characters', async () => {
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    await saveAttachment('https://cdn.example/f/1', 'invoice\u202Etxt.exe');
    click.mockRestore();
    expect(clicked.map((link) => link.download)).toEqual(['invoicetxt.exe']);
  });
});
