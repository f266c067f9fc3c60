// @vitest-environment node
// The browser path of the upload against a storage stand-in on loopback.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { preferencesStore } from '../core/preferences/store';
import { uploadToPresignedPost } from './transfer';

interface Received {
  fields: [string, string][];
  file: { name: string; type: string; bytes: number[] } | null;
}

let server: Server;
let origin: string;
const received: Received[] = [];

beforeAll(async () => {
  // The failure texts are the page's language; this file reads them in Turkish.
  preferencesStore.getState().setLocalePreference('tr');
  server = createServer(async (req, res) => {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const status = Number(req.url?.split('/').pop());
    if (req.url?.startsWith('/store')) {
      const form = await new Response(Buffer.concat(chunks), { headers: { 'content-type': req.headers['content-type'] ?? '' } }).formData();
      const entry: Received = { fields: [], file: null };
      for (const [name, value] of form.entries()) {
        if (typeof value === 'string') entry.fields.push([name, value]);
        else entry.file = { name: value.name, type: value.type, bytes: Array.from(new Uint8Array(await value.arrayBuffer())) };
      }
      received.push(entry);
      res.writeHead(204).end();
      return;
    }
    res.writeHead(status).end();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

describe('uploadToPresignedPost without the host', () => {
  it('posts the fields in order and then the file', async () => {
    const fields = { key: 'uploads/u1/a.txt', policy: 'p', 'Content-Type': 'text/plain', 'x-signature': 's' };
    await uploadToPresignedPost(
      { uploadUrl: `${origin}/store`, fields },
      new File([new Uint8Array([104, 105, 0, 255])], 'not.txt', { type: 'text/plain' }),
    );
    expect(received.at(-1)).toEqual({
      fields: Object.entries(fields),
      file: { name: 'not.txt', type: 'text/plain', bytes: [104, 105, 0, 255] },
    });
  });

  it.each([
    [404, 'Dosya depolama alanı hazır değil.'],
    [413, 'Dosya boyutu izin verilen sınırı aşıyor.'],
    [403, 'Dosya yüklenemedi (403).'],
    [500, 'Dosya yüklenemedi (500).'],
  ])('turns status %i into its text', async (status, text) => {
    await expect(uploadToPresignedPost({ uploadUrl: `${origin}/status/${status}`, fields: {} }, new File(['x'], 'a'))).rejects.toThrow(
      new Error(text),
    );
  });

  it('reports a network failure', async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    await expect(uploadToPresignedPost({ uploadUrl: `http://127.0.0.1:${port}/store`, fields: {} }, new File(['x'], 'a'))).rejects.toThrow(
      new Error('Dosya depolama servisine güvenli bağlantı kurulamadı.'),
    );
  });
});
