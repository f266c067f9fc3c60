import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { channelRecord, memberRecord, serverRecord } from '../testing/serverRecords';
import { readChannels, readMembers, readServers, type Channel, type Member } from './records';
import { memberStatus, useServerStore } from './serverStore';

const store = () => useServerStore.getState();

const server = (id: string) => serverRecord(id);
const channel = (id: string, serverId: string, type: Channel['type'] = 'text') => channelRecord(id, { serverId, type });
const member = (userId: string, extra: Partial<Member> = {}) => memberRecord(userId, extra);

beforeEach(() => store().reset());

describe('server store', () => {
  it('sets no active channel for a server whose channels are not loaded yet', () => {
    store().setServers([server('a')]);
    store().setActiveServer('a');
    expect(store()).toMatchObject({ activeServerId: 'a', activeChannelId: null, activeTextChannelId: null });

    store().setChannels('a', [channel('voice', 'a', 'voice'), channel('text', 'a')]);
    store().setActiveServer('a');
    expect(store()).toMatchObject({ activeChannelId: 'text', activeTextChannelId: 'text' });
  });

  it('removing the active server clears the active ids and its entries; removing another leaves them', () => {
    store().setServers([server('a'), server('b')]);
    store().setChannels('a', [channel('a1', 'a')]);
    store().setChannels('b', [channel('b1', 'b')]);
    store().setActiveServer('a');
    const channelsOfA = store().channels.a;

    store().removeServer('b');
    expect(store()).toMatchObject({ activeServerId: 'a', activeChannelId: 'a1', servers: [{ id: 'a' }] });
    expect(store().channels).toEqual({ a: channelsOfA });
    expect(store().channels.a).toBe(channelsOfA);

    store().removeServer('a');
    expect(store()).toMatchObject({ activeServerId: null, activeChannelId: null, activeTextChannelId: null, channels: {} });
  });

  it('merges a directory page that repeats a loaded member in place and keeps the cursor', () => {
    store().setMemberDirectoryPage('a', { members: [member('u1'), member('u2')], nextCursor: 'c1' });
    const [, u2] = store().memberDirectory.a;
    store().appendMemberDirectoryPage('a', { members: [member('u1', { displayName: 'New' }), member('u3')], nextCursor: null });
    expect(store().memberDirectory.a.map((m) => [m.userId, m.displayName])).toEqual([
      ['u1', 'New'],
      ['u2', 'u2'],
      ['u3', 'u3'],
    ]);
    expect(store().memberDirectory.a[1]).toBe(u2);
    expect(store().memberDirectoryState.a).toEqual({ nextCursor: null, loading: false });

    const list = store().memberDirectory.a;
    store().appendMemberDirectoryPage('a', { members: [], nextCursor: null });
    expect(store().memberDirectory.a).toBe(list);
    store().setMemberDirectoryLoading('b', true);
    expect(store().memberDirectoryState.b).toEqual({ nextCursor: null, loading: true });
  });

  it("keeps one presence per user for every server, and a member change copies only that server's lists", () => {
    store().setMembers('a', [member('u1'), member('u2')]);
    store().setMembers('b', [member('u1', { status: 'idle' })]);
    const membersOfB = store().members.b;
    expect(memberStatus(store(), store().members.a[0])).toBe('idle');

    const listener = vi.fn();
    const unsubscribe = useServerStore.subscribe(listener);
    store().updateMemberStatus('u1', 'dnd');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store().members.a.map((m) => memberStatus(store(), m))).toEqual(['dnd', 'online']);
    expect(memberStatus(store(), store().members.b[0])).toBe('dnd');
    store().updateMemberStatus('u1', 'dnd');
    expect(listener).toHaveBeenCalledTimes(1);

    store().updateMemberMute('a', 'u2', true);
    expect(store().members.a[1].isMuted).toBe(true);
    expect(store().members.b).toBe(membersOfB);
    // A user or server the store does not hold changes nothing and tells nobody.
    store().updateMemberTimeout('zzz', 'u2', '2030-01-01T00:00:00Z');
    store().updateMemberRoles('a', 'nobody', ['r1']);
    store().updateServer(server('unknown'));
    expect(listener).toHaveBeenCalledTimes(2);
    unsubscribe();
  });

  it('merges profile changes into every server that lists the user', () => {
    store().setMembers('a', [member('u1', { avatarUrl: 'x' })]);
    store().setMemberDirectoryPage('b', { members: [member('u1')], nextCursor: null });
    store().setMembers('c', [member('u2')]);
    const membersOfC = store().members.c;
    store().updateMemberProfile('u1', { displayName: 'Renamed', avatarUrl: null });
    expect(store().members.a[0]).toMatchObject({ displayName: 'Renamed', avatarUrl: null, username: 'u1' });
    expect(store().memberDirectory.b[0].displayName).toBe('Renamed');
    expect(store().members.c).toBe(membersOfC);
  });
});

describe('reading service records', () => {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  afterEach(() => warn.mockClear());

  it('skips records without an id or with an unknown kind, logs them, and fills missing fields', () => {
    const channels = readChannels(
      [
        { id: 'c1', name: 'general', type: 'text', effectivePermissions: ['SendMessages', 'FlyToTheMoon', 7] },
        { id: 'c2', type: 'stage' },
        { name: 'no id', type: 'text' },
        'junk',
      ],
      's1',
    );
    expect(channels).toEqual([
      {
        id: 'c1',
        serverId: 's1',
        name: 'general',
        type: 'text',
        topic: null,
        categoryId: null,
        position: 0,
        effectivePermissions: ['SendMessages'],
      },
    ]);
    expect(warn.mock.calls.map(([line]) => line)).toEqual([
      '[servers] skipped channel c2: unknown type "stage"',
      '[servers] skipped a channel: no id',
      '[servers] skipped a channel: not a record',
    ]);

    expect(readMembers([{ userId: 'u1', status: 'away', roleIds: 'r1' }])[0]).toMatchObject({
      status: 'offline',
      roleIds: [],
      mentionsEnabled: true,
      nickname: null,
    });
    expect(readServers({ servers: [] })).toEqual([]);
    expect(warn).toHaveBeenLastCalledWith('[servers] skipped server list: not a list');
  });
});
