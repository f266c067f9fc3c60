import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AxiosInstance } from 'axios';
import { routeFixture, startTestService, type TestService } from './helpers.ts';

/** Every route that reads a body, with real ids in its path, fed bodies of the wrong shape: never a 5xx or a crash. */
let svc: TestService;
let api: AxiosInstance;
const ids: Record<string, string> = {};

beforeAll(async () => {
  svc = await startTestService('demo');
  const fixture = await routeFixture(svc);
  api = svc.client(fixture.token);
  Object.assign(ids, fixture.ids);
});
afterAll(() => svc.close());

const BAD_BODIES: [string, unknown][] = [
  ['a number', 42],
  ['a list', [1, 'x', null]],
  [
    'wrong field types',
    {
      name: 5,
      content: {},
      roleIds: 'x',
      overrides: 'x',
      userIds: 3,
      memberUserIds: [1],
      identifier: [],
      targetUserId: 7,
      isMuted: 'yes',
      durationMinutes: 'x',
      objectKey: 9,
      lastReadMessageId: 3,
      categories: [{ id: 1 }],
      channels: 'x',
      permissions: [9],
      url: 3,
      commandId: 1,
      unicodeEmoji: 5,
      status: 'gone',
    },
  ],
];

describe('bad input never breaks the service', () => {
  it.each(BAD_BODIES)('every route answers %s without a server error, and refusals carry a code', async (_name, body) => {
    const failures: string[] = [];
    for (const route of svc.routes) {
      // Deletions without a body would only remove the fixtures the other routes need.
      if (
        route.method === 'GET' ||
        route.pattern.startsWith('/storage') ||
        (route.method === 'DELETE' && !route.pattern.includes('reactions'))
      )
        continue;
      const path = route.pattern.replace(/:(\w+)/g, (_, k) => encodeURIComponent(ids[k] ?? 'x')).replace(/^\/api/, '');
      const res = await api.request({
        method: route.method,
        url: path,
        data: JSON.stringify(body),
        headers: { 'Content-Type': 'application/json' },
      });
      if (res.status >= 500 || (typeof res.data?.code !== 'string' && res.status >= 400))
        failures.push(`${route.method} ${route.pattern} -> ${res.status}`);
    }
    expect(failures).toEqual([]);
    expect((await api.get('/health')).status).toBe(200);
  });
});

describe('ordinary input of unusual shape', () => {
  it('takes a link whose path ends in a bare percent sign when sending, editing and previewing', async () => {
    const url = 'https://journal.localhost/wiki/100%';
    const sent = await api.post(`/channels/${ids.channelId}/messages`, { content: `see ${url}` });
    expect(sent.status).toBe(200);
    expect(sent.data.linkPreview).toMatchObject({ url, siteName: 'Example Journal', title: '100%' });
    const edited = await api.patch(`/channels/${ids.channelId}/messages/${sent.data.id}`, { content: `${url} and %zz` });
    expect(edited.status).toBe(200);
    expect(edited.data.linkPreview?.url).toBe(url);
    const preview = await api.post('/link-previews/resolve', { url: 'https://journal.localhost/wiki/%E0%A4%A' });
    expect(preview.status).toBe(200);
    expect(preview.data.title).toBe('%E0%A4%A');
  });
});
