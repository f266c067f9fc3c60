import axios, { type AxiosInstance } from 'axios';
import { startService, type RunningService, type StartOptions } from '../src/index.ts';

export interface TestService extends RunningService {
  control: AxiosInstance;
  /** A client that never throws on a status, so tests can look at every answer. */
  client(token?: string): AxiosInstance;
  signIn(identifier: string, password?: string): Promise<{ accessToken: string; refreshToken: string; user: { id: string } }>;
}

export async function startTestService(scenario: 'demo' | 'empty' = 'demo', options: StartOptions = {}): Promise<TestService> {
  const running = await startService({ port: 0, scenario, control: true, ...options });
  const client = (token?: string) =>
    axios.create({
      baseURL: `${running.origin}/api`,
      validateStatus: () => true,
      headers: token ? { Authorization: `Bearer ${token}` } : {},
    });
  return {
    ...running,
    control: axios.create({ baseURL: `${running.origin}/__control`, validateStatus: () => true }),
    client,
    async signIn(identifier, password = 'vesmaro-demo') {
      const res = await client().post('/auth/login', { identifier, password });
      if (res.status !== 200) throw new Error(`sign-in of ${identifier} failed: ${res.status} ${JSON.stringify(res.data)}`);
      return res.data;
    },
  };
}

export interface UploadSession {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  publicUrl: string;
}

/** Multipart POST of the session's fields and the part "file", as the client's upload step sends it. */
export async function uploadFile(
  session: UploadSession,
  bytes: Uint8Array,
  fileName = 'file.bin',
  contentType = 'application/octet-stream',
) {
  const form = new FormData();
  for (const [k, v] of Object.entries(session.fields)) form.append(k, v);
  form.append('file', new Blob([Buffer.from(bytes)], { type: contentType }), fileName);
  return fetch(session.uploadUrl, { method: 'POST', body: form });
}

export interface World {
  users: { id: string; username: string }[];
  servers: {
    id: string;
    name: string;
    ownerId: string;
    channels: { id: string; name: string; type: string; categoryId: string | null }[];
    roles: { id: string; name: string; isSystemDefault: boolean }[];
  }[];
  conversations: { id: string; type: string; name: string | null; memberIds: string[] }[];
}

export async function world(svc: TestService): Promise<World> {
  return (await svc.control.get('/world')).data;
}

/**
 * Real ids of the demo world for every path parameter a route may name (records the routes cannot find stay
 * "unknown"), with demo's access token: for tests that call every route.
 */
export async function routeFixture(svc: TestService): Promise<{ token: string; ids: Record<string, string> }> {
  const w = await world(svc);
  const deep = w.servers.find((s) => s.name === 'Deep Circuit')!;
  const general = deep.channels.find((c) => c.name === 'general')!;
  const token = (await svc.signIn('demo')).accessToken;
  const page = (await svc.client(token).get(`/channels/${general.id}/messages`)).data.messages;
  const message = page.find((m: { attachments: unknown[] }) => m.attachments.length > 0) ?? page[0];
  const kerem = w.users.find((u) => u.username === 'kerem')!.id;
  return {
    token,
    ids: {
      serverId: deep.id,
      channelId: general.id,
      categoryId: general.categoryId!,
      roleId: deep.roles.find((r) => !r.isSystemDefault)!.id,
      userId: kerem,
      targetUserId: kerem,
      messageId: message.id,
      attachmentId: message.attachments[0]?.id ?? 'none',
      conversationId: w.conversations[0].id,
      friendshipId: 'unknown',
      inviteId: 'unknown',
      emojiId: 'unknown',
      code: 'deepcircuit',
    },
  };
}
