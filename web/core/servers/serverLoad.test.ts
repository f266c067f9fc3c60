import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { serverApi } from '../api/modules/servers';
import { useReadStateStore } from '../readState/readStateStore';
import { useLocalService } from '../testing/localService';
import { signInAs, userIdOf } from '../testing/sessions';
import { hasChannelPermission } from './permissions';
import type { Permission } from './permissions';
import { readServers, type OverrideTarget } from './records';
import { loadServerSnapshot, reloadServer } from './serverLoad';
import { installRecordedVoice, type RecordedVoice } from '../testing/voice';
import { useServerStore } from './serverStore';

// One server's structure from the real local service, and the channel permissions the service computes
// from category and channel rules, as the client reads them.

const service = useLocalService();
const store = () => useServerStore.getState();

interface World {
  servers: { id: string; name: string; channels: { id: string; name: string; type: string; categoryId: string | null }[] }[];
}

let deepCircuit: World['servers'][number];

beforeAll(async () => {
  const world = await service.control<World>('GET', 'world');
  deepCircuit = world.servers.find((server) => server.name === 'Deep Circuit')!;
});

beforeEach(async () => {
  store().reset();
  useReadStateStore.getState().reset();
  await signInAs(service, 'demo');
});

let voice: RecordedVoice;
beforeEach(() => {
  voice = installRecordedVoice();
});
afterEach(() => voice.uninstall());

describe('server load', () => {
  it('stores the whole structure, the read states of text channels and the voice rooms', async () => {
    store().setServers(readServers(await serverApi.getAll()));

    const channels = await loadServerSnapshot(deepCircuit.id);

    const state = store();
    const general = channels.find((channel) => channel.name === 'general')!;
    expect(state.categories[deepCircuit.id].map((c) => c.name)).toEqual(expect.arrayContaining(['Information', 'Chat', 'Voice']));
    // Channels are kept in the order of the tree: #welcome (Information) is the first text channel.
    expect(state.channels[deepCircuit.id].map((c) => c.name)).toEqual([
      'welcome',
      'announcements',
      'general',
      'off-topic',
      'moderators',
      'Lounge',
      'Gaming',
    ]);
    expect(state.members[deepCircuit.id].length).toBeGreaterThan(5);
    expect(state.memberDirectory[deepCircuit.id]).toHaveLength(state.members[deepCircuit.id].length);
    expect(state.memberDirectoryState[deepCircuit.id]).toEqual({ nextCursor: null, loading: false });
    expect(state.roles[deepCircuit.id].some((role) => role.isSystemDefault)).toBe(true);
    expect(state.commands[deepCircuit.id].map((c) => c.name)).toEqual(expect.arrayContaining(['roll', 'poll', 'help']));
    // demo has twelve unread messages in #general
    expect(useReadStateStore.getState().counts.get(general.id)).toBe(12);
    const snapshots = voice.calls.filter(([name]) => name === 'setChannelParticipantsSnapshot');
    expect(snapshots).toHaveLength(1);
    const [, voiceIds, participants] = snapshots[0] as [string, string[], Record<string, unknown>];
    expect(voiceIds.sort()).toEqual(
      channels
        .filter((c) => c.type === 'voice')
        .map((c) => c.id)
        .sort(),
    );
    for (const id of voiceIds) expect(Array.isArray(participants[id] ?? [])).toBe(true);
  });

  it('stores nothing when one of the nine requests fails', async () => {
    await service.control('POST', 'faults', { path: `/api/servers/${deepCircuit.id}/roles`, count: 1, status: 500 });
    await expect(loadServerSnapshot(deepCircuit.id)).rejects.toBeTruthy();
    expect(store()).toMatchObject({ categories: {}, channels: {}, members: {}, roles: {} });
  });

  it('after a reload, an active channel that is gone becomes the first text channel; other servers keep theirs', async () => {
    store().setServers(readServers(await serverApi.getAll()));
    const channels = await loadServerSnapshot(deepCircuit.id);
    const offTopic = channels.find((channel) => channel.name === 'off-topic')!;
    store().setActiveServer(deepCircuit.id);
    store().setActiveChannel(offTopic.id);
    store().setActiveTextChannel(offTopic.id);

    await serverApi.deleteChannel(deepCircuit.id, offTopic.id);
    await reloadServer(deepCircuit.id);

    const firstText = store().channels[deepCircuit.id].find((channel) => channel.type === 'text')!.id;
    expect(store()).toMatchObject({ activeChannelId: firstText, activeTextChannelId: firstText });
    // A reload of a server that is not the active one leaves the active ids alone.
    const other = store().servers.find((server) => server.id !== deepCircuit.id)!;
    await reloadServer(other.id);
    expect(store().activeChannelId).toBe(firstText);
  });
});

describe('channel permissions as the service computes them from category and channel rules', () => {
  interface Rule {
    target: OverrideTarget;
    who?: 'crew' | 'ayla';
    allow?: Permission[];
    deny?: Permission[];
  }
  let serverId = '';
  let categoryId = '';
  let channelId = '';
  let crewRoleId = '';
  const ids: Record<string, string> = {};

  beforeAll(async () => {
    ids.ayla = await userIdOf(service, 'ayla');
    ids.mert = await userIdOf(service, 'mert');
    await signInAs(service, 'demo');
    const created = await service.control<{
      server: { id: string };
      channels: { id: string; type: string; categoryId: string }[];
    }>('POST', 'servers', { name: 'Rules', ownerUsername: 'demo', memberIds: [ids.ayla, ids.mert] });
    serverId = created.server.id;
    const text = created.channels.find((channel) => channel.type === 'text')!;
    channelId = text.id;
    categoryId = text.categoryId;
    const role = await serverApi.createRole<{ id: string }>(serverId, { name: 'Crew', permissions: [] });
    crewRoleId = role.id;
    await serverApi.updateMemberRoles(serverId, ids.ayla, [crewRoleId]);
  });

  const overrides = (rules: Rule[]) =>
    rules.map((rule) => ({
      targetType: rule.target,
      targetRoleId: rule.who === 'crew' ? crewRoleId : null,
      targetUserId: rule.who === 'ayla' ? ids.ayla : null,
      allowPermissions: rule.allow ?? [],
      denyPermissions: rule.deny ?? [],
    }));

  /** Whether `username` is offered SendMessages in the channel, loaded as that user. */
  async function canSend(username: string): Promise<boolean> {
    const user = await signInAs(service, username);
    store().setServers(readServers(await serverApi.getAll()));
    await loadServerSnapshot(serverId);
    const server = store().servers.find((s) => s.id === serverId) ?? null;
    const channel = store().channels[serverId].find((c) => c.id === channelId) ?? null;
    return hasChannelPermission(server, channel, 'SendMessages', user.id);
  }

  it.each<{ name: string; category: Rule[]; channel: Rule[]; ayla: boolean; mert: boolean; owner?: boolean }>([
    { name: 'no rules', category: [], channel: [], ayla: true, mert: true },
    { name: 'category denies everyone', category: [{ target: 'Everyone', deny: ['SendMessages'] }], channel: [], ayla: false, mert: false },
    {
      name: 'channel allows a role after the category denied everyone',
      category: [{ target: 'Everyone', deny: ['SendMessages'] }],
      channel: [{ target: 'Role', who: 'crew', allow: ['SendMessages'] }],
      ayla: true,
      mert: false,
    },
    {
      name: 'channel denies everyone after the category allowed the role',
      category: [{ target: 'Role', who: 'crew', allow: ['SendMessages'] }],
      channel: [{ target: 'Everyone', deny: ['SendMessages'] }],
      ayla: false,
      mert: false,
    },
    {
      name: 'in one layer the role is denied and the member allowed',
      category: [],
      channel: [
        { target: 'Role', who: 'crew', deny: ['SendMessages'] },
        { target: 'Member', who: 'ayla', allow: ['SendMessages'] },
      ],
      ayla: true,
      mert: true,
    },
    {
      name: 'in one layer the member is denied after everyone is allowed',
      category: [],
      channel: [
        { target: 'Everyone', allow: ['SendMessages'] },
        { target: 'Member', who: 'ayla', deny: ['SendMessages'] },
      ],
      ayla: false,
      mert: true,
    },
    {
      name: 'a rule that denies and allows the same permission allows it',
      category: [],
      channel: [{ target: 'Everyone', deny: ['SendMessages'], allow: ['SendMessages'] }],
      ayla: true,
      mert: true,
    },
    {
      name: 'the owner is never held back by rules',
      category: [{ target: 'Everyone', deny: ['SendMessages'] }],
      channel: [{ target: 'Everyone', deny: ['SendMessages'] }],
      ayla: false,
      mert: false,
      owner: true,
    },
  ])('$name', async ({ category, channel, ayla, mert, owner }) => {
    await signInAs(service, 'demo');
    await serverApi.replaceCategoryPermissions(serverId, categoryId, overrides(category));
    await serverApi.replaceChannelPermissions(serverId, channelId, overrides(channel));
    expect({ ayla: await canSend('ayla'), mert: await canSend('mert') }).toEqual({ ayla, mert });
    if (owner !== undefined) expect(await canSend('demo')).toBe(owner);
  });
});
