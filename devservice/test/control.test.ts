import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestService, world, type TestService } from './helpers.ts';

let svc: TestService;
beforeAll(async () => {
  svc = await startTestService('demo');
});
afterAll(async () => {
  await svc.close();
});

describe('control: generated members for scale runs', () => {
  it('adds people who page through the directory in name order, with cycling presences; bad requests are refused', async () => {
    const w = await world(svc);
    const server = w.servers.find((s) => s.name === 'Studio Nine')!;
    const crew = w.servers.find((s) => s.name === 'Deep Circuit')!.roles.find((r) => r.name === 'Crew')!;
    // A role of another server is refused.
    expect((await svc.control.post(`/servers/${server.id}/members`, { count: 3, roleId: crew.id })).status).toBe(400);
    expect((await svc.control.post(`/servers/${server.id}/members`, { count: 0 })).status).toBe(400);
    expect((await svc.control.post('/servers/unknown/members', { count: 1 })).status).toBe(404);

    const added = await svc.control.post(`/servers/${server.id}/members`, { count: 250, prefix: 'scale' });
    expect(added.status).toBe(200);
    expect(added.data.added).toBe(250);
    // The same names again collide.
    expect((await svc.control.post(`/servers/${server.id}/members`, { count: 1, prefix: 'scale' })).status).toBe(409);

    const { accessToken } = await svc.signIn('mert');
    const api = svc.client(accessToken);
    const first = await api.get(`/servers/${server.id}/members/directory`);
    expect(first.data.members).toHaveLength(120);
    const second = await api.get(`/servers/${server.id}/members/directory`, { params: { cursor: first.data.nextCursor } });
    const third = await api.get(`/servers/${server.id}/members/directory`, { params: { cursor: second.data.nextCursor } });
    expect(third.data.nextCursor).toBeNull();
    const all = [...first.data.members, ...second.data.members, ...third.data.members];
    expect(new Set(all.map((m: { userId: string }) => m.userId)).size).toBe(all.length);
    const generated = all.filter((m: { username: string }) => m.username.startsWith('scale'));
    expect(generated).toHaveLength(250);
    const statuses = new Set(generated.map((m: { status: string }) => m.status));
    expect([...statuses].sort()).toEqual(['dnd', 'idle', 'offline', 'online']);
    // A generated person can sign in.
    expect((await svc.signIn('scale0001', 'vesmaro-test')).user.id).toBe(added.data.first);
  });
});
