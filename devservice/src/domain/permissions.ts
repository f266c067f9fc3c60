import type { Channel, Override, Role } from '../core/state.ts';
import type { Service } from '../core/service.ts';

/** Catalogue order, as the role and override editors list them. */
export const PERMISSIONS = [
  'Administrator',
  'ManageServerSettings',
  'CreateInvites',
  'ManageInvites',
  'CreateChannels',
  'EditChannels',
  'DeleteChannels',
  'ManageChannelOrder',
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageMessages',
  'AddReactions',
  'ManageReactions',
  'ManageCustomEmoji',
  'UseExternalEmoji',
  'BanMembers',
  'TimeoutMembers',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
] as const;
export type Permission = (typeof PERMISSIONS)[number];
const KNOWN = new Set<string>(PERMISSIONS);

export const DEFAULT_ROLE_PERMISSIONS: Permission[] = [
  'CreateInvites',
  'AddReactions',
  'UseExternalEmoji',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
];

export const isPermission = (p: unknown): p is Permission => typeof p === 'string' && KNOWN.has(p);

const ordered = (set: Set<string>) => PERMISSIONS.filter((p) => set.has(p));

export function serverRoles(svc: Service, serverId: string): Role[] {
  return Object.values(svc.state.roles).filter((r) => r.serverId === serverId);
}

export function defaultRole(svc: Service, serverId: string): Role | undefined {
  return serverRoles(svc, serverId).find((r) => r.isSystemDefault);
}

/** Server-level permissions of a user; empty for a non-member. */
export function serverPermissions(svc: Service, serverId: string, userId: string): Permission[] {
  const server = svc.state.servers[serverId];
  const member = svc.member(serverId, userId);
  if (!server || !member) return [];
  if (server.ownerId === userId) return [...PERMISSIONS];
  const set = new Set<string>();
  for (const role of serverRoles(svc, serverId)) {
    if (role.isSystemDefault || member.roleIds.includes(role.id)) role.permissions.forEach((p) => set.add(p));
  }
  if (set.has('Administrator')) return [...PERMISSIONS];
  return ordered(set);
}

function applyLayer(set: Set<string>, overrides: Override[], userId: string, roleIds: string[]): void {
  const everyone = overrides.find((o) => o.targetType === 'Everyone');
  if (everyone) {
    everyone.denyPermissions.forEach((p) => set.delete(p));
    everyone.allowPermissions.forEach((p) => set.add(p));
  }
  const roleOverrides = overrides.filter((o) => o.targetType === 'Role' && o.targetRoleId && roleIds.includes(o.targetRoleId));
  const roleDeny = new Set(roleOverrides.flatMap((o) => o.denyPermissions));
  const roleAllow = new Set(roleOverrides.flatMap((o) => o.allowPermissions));
  roleDeny.forEach((p) => set.delete(p));
  roleAllow.forEach((p) => set.add(p));
  const own = overrides.find((o) => o.targetType === 'Member' && o.targetUserId === userId);
  if (own) {
    own.denyPermissions.forEach((p) => set.delete(p));
    own.allowPermissions.forEach((p) => set.add(p));
  }
}

export function overridesFor(svc: Service, scope: 'channel' | 'category', scopeId: string): Override[] {
  const list = Object.values(svc.state.overrides).filter((o) => o.scope === scope && o.scopeId === scopeId);
  const rank = (o: Override) => (o.targetType === 'Everyone' ? 0 : o.targetType === 'Role' ? 1 : 2);
  return list.sort((a, b) => rank(a) - rank(b) || a.id.localeCompare(b.id));
}

/** Effective permissions in a channel: server permissions, then category overrides, then channel overrides. */
export function channelPermissions(svc: Service, channel: Channel, userId: string): Permission[] {
  const base = serverPermissions(svc, channel.serverId, userId);
  if (base.length === 0) return [];
  const server = svc.state.servers[channel.serverId];
  if (server.ownerId === userId || base.includes('Administrator')) return [...PERMISSIONS];
  const member = svc.member(channel.serverId, userId)!;
  const set = new Set<string>(base);
  if (channel.categoryId) applyLayer(set, overridesFor(svc, 'category', channel.categoryId), userId, member.roleIds);
  applyLayer(set, overridesFor(svc, 'channel', channel.id), userId, member.roleIds);
  return ordered(set);
}

export function hasServerPermission(svc: Service, serverId: string, userId: string, p: Permission): boolean {
  return serverPermissions(svc, serverId, userId).includes(p);
}

export function hasChannelPermission(svc: Service, channel: Channel, userId: string, p: Permission): boolean {
  return channelPermissions(svc, channel, userId).includes(p);
}

/** Position of the member's highest non-default role; 0 without one. The owner ranks above everyone. */
export function memberRank(svc: Service, serverId: string, userId: string): number {
  const server = svc.state.servers[serverId];
  if (server?.ownerId === userId) return Number.MAX_SAFE_INTEGER;
  const member = svc.member(serverId, userId);
  if (!member) return 0;
  let rank = 0;
  for (const id of member.roleIds) {
    const role = svc.state.roles[id];
    if (role && !role.isSystemDefault && role.position > rank) rank = role.position;
  }
  return rank;
}

/** Whether the actor may use a moderation permission on the target (hierarchy included). */
export function canModerate(svc: Service, serverId: string, actorId: string, targetId: string, p: Permission): boolean {
  const server = svc.state.servers[serverId];
  if (!server) return false;
  if (server.ownerId === actorId) return actorId !== targetId;
  if (actorId === targetId || server.ownerId === targetId) return false;
  if (!hasServerPermission(svc, serverId, actorId, p)) return false;
  return memberRank(svc, serverId, targetId) < memberRank(svc, serverId, actorId);
}

export function canEditRole(svc: Service, serverId: string, actorId: string, role: Role): boolean {
  const server = svc.state.servers[serverId];
  if (!server) return false;
  if (server.ownerId === actorId) return true;
  if (!hasServerPermission(svc, serverId, actorId, 'ManageRoles')) return false;
  const rank = memberRank(svc, serverId, actorId);
  if (role.isSystemDefault) return rank > 0;
  return role.position < rank;
}
