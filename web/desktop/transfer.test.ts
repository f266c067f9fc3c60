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

  it.each([
    ['an empty file', 0, [0]],
    ['a small file', 7, [7]],
    ['a file of one piece and a bit', STAGED_PIECE_BYTES + 3, [STAGED_PIECE_BYTES, 3]],
  ])('streams %s to the host in bounded pieces and names it by the last token', async (_, size, pieces) => {
    setFileBytesEncoding('stream');
    const content = new Uint8Array(size);
    for (let i = 0; i < size; i++) content[i] = (i * 7 + (i >> 12)) & 0xff;
    const posted: { url: string; method?: string; body: unknown }[] = [];
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      posted.push({ url, method: init?.method, body: init?.body });
      return new Response(JSON.stringify({ token: `t${posted.length}` }), { status: 200 });
    });
    bridge.handle('upload_presigned_post', () => null);
    await uploadToPresignedPost(session, new File([content], 'a.png', { type: 'image/png' }));
    // Array buffers, never the Blob itself: the desktop web view cannot hand a Blob body to the host.
    expect(posted.map((p) => [p.url, p.method, (p.body as ArrayBuffer).byteLength])).toEqual(
      pieces.map((length, i) => [i === 0 ? '/.host/staged-file' : `/.host/staged-file?after=t${i}`, 'POST', length]),
    );
    const joined = Buffer.concat(posted.map((p) => new Uint8Array(p.body as ArrayBuffer)));
    expect(joined.equals(content)).toBe(true);
    expect(bridge.calls[0].args).toMatchObject({ url: session.uploadUrl, fileName: 'a.png', fileBytes: { staged: `t${pieces.length}` } });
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
});
