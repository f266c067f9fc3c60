// Server, category, channel, member, role, command and permission-rule records, and their readers for the
// service's answers. A record without its id or with an unknown kind is logged under "[servers]" and left out.
import { boolOr, idText, isFields, numberOr, readList, recordWithId, skipped, textList, textOr, textOrNull } from '../api/fields';
import type { MemberDirectoryPage } from '../api/records';
import { normalizePresence, type Presence } from '../presence/values';
import { isPermission, type Permission } from './permissionNames';

const AREA = 'servers';

export interface Server {
  id: string;
  name: string;
  ownerId: string;
  iconUrl: string | null;
  backgroundUrl: string | null;
  memberCount: number;
  createdAt: string;
  currentUserPermissions: Permission[];
}

export interface Category {
  id: string;
  serverId: string;
  name: string;
  position: number;
}

export type ChannelType = 'text' | 'voice';

export interface Channel {
  id: string;
  serverId: string;
  name: string;
  type: ChannelType;
  topic: string | null;
  categoryId: string | null;
  position: number;
  effectivePermissions: Permission[];
  /** Sent by some services; read only by the manage-messages check. */
  currentUserPermissions?: Permission[];
}

export interface Member {
  userId: string;
  username: string;
  displayName: string;
  nickname: string | null;
  avatarUrl: string | null;
  status: Presence;
  roleIds: string[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: string | null;
  mentionsEnabled: boolean;
  joinedAt: string;
  isBot: boolean;
}

export interface Role {
  id: string;
  name: string;
  colorHex: string | null;
  position: number;
  permissions: Permission[];
  displaySeparately: boolean;
  mentionable: boolean;
  isSystemDefault: boolean;
  memberCount: number;
}

export interface CommandOption {
  name: string;
  required: boolean;
}

export interface Command {
  id: string;
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl: string | null;
  options: CommandOption[];
}

export type OverrideTarget = 'Everyone' | 'Role' | 'Member';

export interface PermissionOverride {
  id: string;
  targetType: OverrideTarget;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: Permission[];
  denyPermissions: Permission[];
}

/** Known permission names of a list; unknown names are left out. */
export function permissionList(value: unknown): Permission[] {
  return textList(value).filter(isPermission);
}

const withId = (raw: unknown, what: string, key = 'id') => recordWithId(raw, AREA, what, key);

export function readServer(raw: unknown): Server | null {
  const found = withId(raw, 'a server');
  if (!found) return null;
  const { fields: f, id } = found;
  return {
    id,
    name: textOr(f.name),
    ownerId: textOr(f.ownerId),
    iconUrl: textOrNull(f.iconUrl),
    backgroundUrl: textOrNull(f.backgroundUrl),
    memberCount: numberOr(f.memberCount),
    createdAt: textOr(f.createdAt),
    currentUserPermissions: permissionList(f.currentUserPermissions),
  };
}

export function readCategory(raw: unknown, serverId?: string): Category | null {
  const found = withId(raw, 'a category');
  if (!found) return null;
  const { fields: f, id } = found;
  return { id, serverId: textOr(f.serverId, serverId ?? ''), name: textOr(f.name), position: numberOr(f.position) };
}

export function readChannel(raw: unknown, serverId?: string): Channel | null {
  const found = withId(raw, 'a channel');
  if (!found) return null;
  const { fields: f, id } = found;
  if (f.type !== 'text' && f.type !== 'voice') return skipped(AREA, `channel ${id}`, `unknown type ${JSON.stringify(f.type)}`);
  const channel: Channel = {
    id,
    serverId: textOr(f.serverId, serverId ?? ''),
    name: textOr(f.name),
    type: f.type,
    topic: textOrNull(f.topic),
    categoryId: idText(f.categoryId) ?? null,
    position: numberOr(f.position),
    effectivePermissions: permissionList(f.effectivePermissions),
  };
  if (Array.isArray(f.currentUserPermissions)) channel.currentUserPermissions = permissionList(f.currentUserPermissions);
  return channel;
}

export function readMember(raw: unknown): Member | null {
  const found = withId(raw, 'a member', 'userId');
  if (!found) return null;
  const { fields: f, id } = found;
  return {
    userId: id,
    username: textOr(f.username),
    displayName: textOr(f.displayName),
    nickname: idText(f.nickname) ?? null,
    avatarUrl: textOrNull(f.avatarUrl),
    status: normalizePresence(f.status),
    roleIds: textList(f.roleIds),
    isMuted: boolOr(f.isMuted),
    isTextMuted: boolOr(f.isTextMuted),
    timedOutUntil: textOrNull(f.timedOutUntil),
    mentionsEnabled: boolOr(f.mentionsEnabled, true),
    joinedAt: textOr(f.joinedAt),
    isBot: boolOr(f.isBot),
  };
}

export function readRole(raw: unknown): Role | null {
  const found = withId(raw, 'a role');
  if (!found) return null;
  const { fields: f, id } = found;
  return {
    id,
    name: textOr(f.name),
    colorHex: idText(f.colorHex) ?? null,
    position: numberOr(f.position),
    permissions: permissionList(f.permissions),
    displaySeparately: boolOr(f.displaySeparately),
    mentionable: boolOr(f.mentionable),
    isSystemDefault: boolOr(f.isSystemDefault),
    memberCount: numberOr(f.memberCount),
  };
}

export function readCommand(raw: unknown): Command | null {
  const found = withId(raw, 'a command');
  if (!found) return null;
  const { fields: f, id } = found;
  const name = idText(f.name);
  if (!name) return skipped(AREA, `command ${id}`, 'no name');
  const options = Array.isArray(f.options)
    ? f.options.flatMap((option: unknown) =>
        isFields(option) && idText(option.name) ? [{ name: option.name as string, required: boolOr(option.required) }] : [],
      )
    : [];
  return {
    id,
    name,
    description: textOr(f.description),
    botDisplayName: textOr(f.botDisplayName),
    botAvatarUrl: textOrNull(f.botAvatarUrl),
    options,
  };
}

const TARGETS: readonly string[] = ['Everyone', 'Role', 'Member'];

export function readPermissionOverride(raw: unknown): PermissionOverride | null {
  if (!isFields(raw)) return skipped(AREA, 'a permission rule', 'not a record');
  const targetType = raw.targetType;
  if (typeof targetType !== 'string' || !TARGETS.includes(targetType)) {
    return skipped(AREA, 'a permission rule', `unknown target ${JSON.stringify(targetType)}`);
  }
  return {
    id: textOr(raw.id),
    targetType: targetType as OverrideTarget,
    targetRoleId: targetType === 'Role' ? (idText(raw.targetRoleId) ?? null) : null,
    targetUserId: targetType === 'Member' ? (idText(raw.targetUserId) ?? null) : null,
    allowPermissions: permissionList(raw.allowPermissions),
    denyPermissions: permissionList(raw.denyPermissions),
  };
}

export function readMemberDirectoryPage(raw: unknown): MemberDirectoryPage<Member> {
  if (!isFields(raw)) {
    skipped(AREA, 'a member directory page', 'not a record');
    return { members: [], nextCursor: null };
  }
  return { members: readList(raw.members, readMember, AREA, 'member'), nextCursor: idText(raw.nextCursor) ?? null };
}

export const readServers = (raw: unknown): Server[] => readList(raw, readServer, AREA, 'server');
export const readCategories = (raw: unknown, serverId: string): Category[] =>
  readList(raw, (entry) => readCategory(entry, serverId), AREA, 'category');
export const readChannels = (raw: unknown, serverId: string): Channel[] =>
  readList(raw, (entry) => readChannel(entry, serverId), AREA, 'channel');
export const readMembers = (raw: unknown): Member[] => readList(raw, readMember, AREA, 'member');
export const readRoles = (raw: unknown): Role[] => readList(raw, readRole, AREA, 'role');
export const readCommands = (raw: unknown): Command[] => readList(raw, readCommand, AREA, 'command');
export const readPermissionOverrides = (raw: unknown): PermissionOverride[] =>
  readList(raw, readPermissionOverride, AREA, 'permission rule');
