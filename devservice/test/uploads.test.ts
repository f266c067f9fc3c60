import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { AxiosInstance } from 'axios';
import { startTestService, uploadFile, world, type TestService, type UploadSession } from './helpers.ts';

let svc: TestService;
let api: AxiosInstance;
let channelPath: string;

beforeAll(async () => {
  svc = await startTestService('demo');
  const w = await world(svc);
  const general = w.servers.find((s) => s.name === 'Deep Circuit')!.channels.find((c) => c.name === 'general')!;
  channelPath = `/channels/${general.id}/messages`;
  api = svc.client((await svc.signIn('demo')).accessToken);
});
afterAll(() => svc.close());
afterEach(async () => {
  await svc.control.put('/storage', { ready: true });
  await svc.control.put('/config', { uploadLimitBytes: 25 * 1024 * 1024, uploadPolicySeconds: 900 });
});

async function session(size = 5): Promise<UploadSession> {
  const res = await api.post(`${channelPath}/attachments/upload-session`, { fileName: 'a b.txt', contentType: 'text/plain', size });
  expect(res.status).toBe(200);
  return res.data;
}

const bytes = (n: number) => new Uint8Array(n).fill(65);

describe('storage endpoint', () => {
  it('stores the file, serves it back and lets a message use it once', async () => {
    const s = await session();
    expect((await uploadFile(s, bytes(5), 'a b.txt', 'text/plain')).status).toBe(204);
    const download = await fetch(s.publicUrl);
    expect(download.status).toBe(200);
    expect(await download.text()).toBe('AAAAA');
    const sent = await api.post(channelPath, { content: 'file', attachments: [{ objectKey: s.objectKey, fileName: 'a b.txt' }] });
    expect(sent.data.attachments[0]).toMatchObject({ fileName: 'a b.txt', contentType: 'text/plain', sizeBytes: 5, isImage: false });
    const again = await api.post(channelPath, { content: 'file', attachments: [{ objectKey: s.objectKey, fileName: 'a b.txt' }] });
    expect(again.data.code).toBe('messages.attachment_upload_invalid');
  });

  it('serves a sent file only at signed addresses until they expire, and not at all once its message is deleted', async () => {
    const s = await session();
    await uploadFile(s, bytes(5), 'a b.txt', 'text/plain');
    const sent = (await api.post(channelPath, { content: 'file', attachments: [{ objectKey: s.objectKey, fileName: 'a b.txt' }] })).data;
    const recordUrl: string = sent.attachments[0].url;
    const access = (await api.get(`${channelPath}/${sent.id}/attachments/${sent.attachments[0].id}/access-url`)).data;
    const accessExpiry = Date.parse(access.expiresAt);
    expect(accessExpiry - Date.now()).toBeGreaterThan(14 * 60_000);
    expect(accessExpiry - Date.now()).toBeLessThanOrEqual(15 * 60_000);
    const tampered = new URL(access.url);
    tampered.searchParams.set('expires', String(Number(tampered.searchParams.get('expires')) + 3600));
    const status = async (url: string) => (await fetch(url)).status;
    const cases: Array<[string, string, number]> = [
      ['the record address', recordUrl, 200],
      ['the access address', access.url, 200],
      ['the plain address', s.publicUrl, 403],
      ['a later expiry under the old signature', tampered.toString(), 403],
      ['another object under this signature', access.url.replace(/objects\/[^?]+/, 'objects/seed/attachments/screenshot-7.png'), 403],
    ];
    for (const [, url, want] of cases) expect(await status(url)).toBe(want);
    expect(await (await fetch(access.url)).text()).toBe('AAAAA');

    // Sixteen minutes on, the access address has expired; the record's hour-long one still holds.
    const now = Date.now();
    vi.useFakeTimers({ toFake: ['Date'], now: now + 16 * 60_000 });
    try {
      expect([await status(access.url), await status(recordUrl)]).toEqual([403, 200]);
      vi.setSystemTime(now + 61 * 60_000);
      expect(await status(recordUrl)).toBe(403);
    } finally {
      vi.useRealTimers();
    }

    const fresh = (await api.get(`${channelPath}/${sent.id}/attachments/${sent.attachments[0].id}/access-url`)).data.url;
    expect(await status(fresh)).toBe(200);
    expect((await api.delete(`${channelPath}/${sent.id}`)).status).toBe(204);
    expect([await status(fresh), await status(recordUrl)]).toEqual([404, 404]);
    expect((await api.get(`${channelPath}/${sent.id}/attachments/${sent.attachments[0].id}/access-url`)).status).toBe(404);
  });

  it.each([
    [
      'over the size limit',
      413,
      async () => {
        await svc.control.put('/config', { uploadLimitBytes: 100 });
        return { s: await session(50), n: 200 };
      },
    ],
    [
      'bucket not ready',
      404,
      async () => {
        await svc.control.put('/storage', { ready: false });
        return { s: await session(), n: 5 };
      },
    ],
    [
      'tampered policy',
      403,
      async () => {
        const s = await session();
        return { s: { ...s, fields: { ...s.fields, policy: 'forged' } }, n: 5 };
      },
    ],
    [
      'expired policy',
      403,
      async () => {
        await svc.control.put('/config', { uploadPolicySeconds: 0 });
        return { s: await session(), n: 5 };
      },
    ],
    [
      'key of another upload',
      403,
      async () => {
        const s = await session();
        return { s: { ...s, fields: { ...s.fields, key: 'attachment/other/x.txt' } }, n: 5 };
      },
    ],
  ] as const)('refuses %s with %i', async (_name, status, setup) => {
    const { s, n } = await setup();
    const res = await uploadFile(s, bytes(n), 'a.txt', 'text/plain');
    expect(res.status).toBe(status);
    expect((await api.post(channelPath, { content: 'x', attachments: [{ objectKey: s.objectKey, fileName: 'a.txt' }] })).data.code).toBe(
      'messages.attachment_upload_invalid',
    );
  });

  it.each([
    ['a path in the file name', { fileName: '../etc/passwd', contentType: 'text/plain', size: 3 }, 'messages.attachment_file_name_invalid'],
    [
      'a declared size over the limit',
      { fileName: 'big.bin', contentType: 'application/octet-stream', size: 10 ** 12 },
      'messages.attachment_limit_exceeded',
    ],
  ])('refuses an upload session with %s', async (_name, body, code) => {
    const res = await api.post(`${channelPath}/attachments/upload-session`, body);
    expect(res.status).toBe(400);
    expect(res.data.code).toBe(code);
  });
});

describe('images for avatars, icons, backgrounds and emojis', () => {
  const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
  const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]);
  const GIF = Buffer.from('GIF89a\x01\x00', 'latin1');
  const WEBP = Buffer.concat([Buffer.from('RIFF'), Buffer.alloc(4), Buffer.from('WEBPVP8 ')]);
  const HTML = Buffer.from('<html><script>alert(1)</script></html>');
  let deepId = '';
  let emojiCount = 0;
  beforeAll(async () => {
    deepId = (await world(svc)).servers.find((s) => s.name === 'Deep Circuit')!.id;
  });

  const targets = [
    {
      name: 'an avatar',
      session: () => '/users/me/avatar/upload-session',
      complete: () => '/users/me/avatar/complete',
      body: (objectKey: string) => ({ objectKey }),
    },
    {
      name: 'an icon',
      session: () => `/servers/${deepId}/icon/upload-session`,
      complete: () => `/servers/${deepId}/icon/complete`,
      body: (objectKey: string) => ({ objectKey }),
    },
    {
      name: 'a background',
      session: () => `/servers/${deepId}/background/upload-session`,
      complete: () => `/servers/${deepId}/background/complete`,
      body: (objectKey: string) => ({ objectKey }),
    },
    {
      name: 'an emoji',
      session: () => `/servers/${deepId}/emojis/upload-session`,
      complete: () => `/servers/${deepId}/emojis`,
      body: (objectKey: string) => ({ objectKey, name: `pic_${++emojiCount}` }),
    },
  ];

  async function offer(target: (typeof targets)[number], data: Buffer, contentType: string) {
    const s = await api.post(target.session(), { fileName: 'pic', contentType, size: data.length });
    expect(s.status, JSON.stringify(s.data)).toBe(200);
    expect((await uploadFile(s.data, data, 'pic', contentType)).status).toBe(204);
    return api.post(target.complete(), target.body(s.data.objectKey));
  }

  it.each(targets)('$name takes only bytes that are an image of the declared type', async (target) => {
    for (const [data, type] of [
      [PNG, 'image/png'],
      [JPEG, 'image/jpeg'],
      [GIF, 'image/gif'],
      [WEBP, 'image/webp'],
    ] as const) {
      expect((await offer(target, data, type)).status, type).toBe(200);
    }
    for (const [data, type] of [
      [HTML, 'image/png'],
      [JPEG, 'image/png'],
      [PNG, 'image/gif'],
      [Buffer.alloc(0), 'image/webp'],
    ] as const) {
      const refused = await offer(target, data, type);
      expect([refused.status, refused.data.code], `${type} holding ${data.subarray(0, 4).toString('hex')}`).toEqual([
        400,
        'moderation.server_media_invalid',
      ]);
    }
  });

  it('refuses an upload session for an image type it cannot check', async () => {
    for (const contentType of ['image/svg+xml', 'text/html', 'image/']) {
      const res = await api.post('/users/me/avatar/upload-session', { fileName: 'x', contentType, size: 10 });
      expect([res.status, res.data.code], contentType).toEqual([400, 'moderation.server_media_invalid']);
    }
  });
});

describe('message streams for load runs', () => {
  it('posts the requested number of messages at a rate', async () => {
    const w = await world(svc);
    const offTopic = w.servers.find((s) => s.name === 'Deep Circuit')!.channels.find((c) => c.name === 'off-topic')!;
    const ayla = w.users.find((u) => u.username === 'ayla')!;
    const before = (await api.get(`/channels/${offTopic.id}/messages`, { params: { limit: 100 } })).data.messages.length;
    const res = await svc.control.post('/streams', {
      channelId: offTopic.id,
      authorId: ayla.id,
      ratePerSecond: 200,
      count: 20,
      prefix: 'Load',
    });
    expect(res.status).toBe(200);
    const end = Date.now() + 3000;
    let count = before;
    while (Date.now() < end && count < before + 20) {
      await new Promise((r) => setTimeout(r, 50));
      count = (await api.get(`/channels/${offTopic.id}/messages`, { params: { limit: 100 } })).data.messages.length;
    }
    expect(count).toBe(before + 20);
    expect((await svc.control.get('/streams')).data).toEqual([]);
  });
});
