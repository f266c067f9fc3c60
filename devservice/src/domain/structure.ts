import type { Service } from '../core/service.ts';
import type { Category, Channel, Member, Role, Server } from '../core/state.ts';
import { DEFAULT_ROLE_PERMISSIONS } from './permissions.ts';

export function addMember(svc: Service, serverId: string, userId: string, joinedAt = svc.now()): Member {
  const member: Member = {
    serverId,
    userId,
    nickname: null,
    roleIds: [],
    isMuted: false,
    isTextMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    joinedAt,
  };
  svc.state.members[`${serverId}:${userId}`] = member;
  return member;
}

export function addRole(svc: Service, serverId: string, input: Partial<Role> & { name: string }): Role {
  const existing = Object.values(svc.state.roles).filter((r) => r.serverId === serverId);
  const role: Role = {
    id: svc.nextId(),
    serverId,
    colorHex: null,
    position: existing.length === 0 ? 0 : Math.max(...existing.map((r) => r.position)) + 1,
    permissions: [],
    displaySeparately: false,
    mentionable: false,
    isSystemDefault: false,
    ...input,
  };
  svc.state.roles[role.id] = role;
  return role;
}

export function addCategory(svc: Service, serverId: string, name: string, position?: number): Category {
  const category: Category = { id: svc.nextId(), serverId, name, position: position ?? nextLayoutPosition(svc, serverId, null) };
  svc.state.categories[category.id] = category;
  return category;
}

/** Next free position in a category (or among the top level, which categories share). */
export function nextLayoutPosition(svc: Service, serverId: string, categoryId: string | null): number {
  const positions = Object.values(svc.state.channels)
    .filter((c) => c.serverId === serverId && c.categoryId === categoryId)
    .map((c) => c.position);
  if (categoryId === null) {
    for (const c of Object.values(svc.state.categories)) if (c.serverId === serverId) positions.push(c.position);
  }
  return positions.length === 0 ? 0 : Math.max(...positions) + 1;
}

export function addChannel(
  svc: Service,
  serverId: string,
  input: { name: string; type: 'text' | 'voice'; topic?: string | null; categoryId?: string | null; position?: number },
): Channel {
  const categoryId = input.categoryId ?? null;
  const channel: Channel = {
    id: svc.nextId(),
    serverId,
    name: input.name,
    type: input.type,
    topic: input.topic ?? null,
    categoryId,
    position: input.position ?? nextLayoutPosition(svc, serverId, categoryId),
  };
  svc.state.channels[channel.id] = channel;
  if (channel.type === 'text') svc.state.timelines[channel.id] = [];
  return channel;
}

/** A new server with its default role, the owner as member, and the usual starting channels. */
export function createServerWithDefaults(svc: Service, name: string, ownerId: string, createdAt = svc.now()): Server {
  const server: Server = { id: svc.nextId(), name, ownerId, iconUrl: null, backgroundUrl: null, createdAt };
  svc.state.servers[server.id] = server;
  addRole(svc, server.id, { name: '@everyone', isSystemDefault: true, position: 0, permissions: [...DEFAULT_ROLE_PERMISSIONS] });
  addMember(svc, server.id, ownerId, createdAt);
  return server;
}

export function createStarterChannels(svc: Service, serverId: string): void {
  const text = addCategory(svc, serverId, 'Text channels');
  addChannel(svc, serverId, { name: 'general', type: 'text', categoryId: text.id });
  const voice = addCategory(svc, serverId, 'Voice channels');
  addChannel(svc, serverId, { name: 'Lounge', type: 'voice', categoryId: voice.id });
}

export function serverMembers(svc: Service, serverId: string): Member[] {
  return Object.values(svc.state.members).filter((m) => m.serverId === serverId);
}

export function serverChannels(svc: Service, serverId: string): Channel[] {
  return Object.values(svc.state.channels).filter((c) => c.serverId === serverId);
}
