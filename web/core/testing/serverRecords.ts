import type { Channel, Member, Role, Server } from '../servers/records';

// Server, channel, member and role records for store and permission tests, with plain defaults.

export const serverRecord = (id: string, extra: Partial<Server> = {}): Server => ({
  id,
  name: id,
  ownerId: 'owner',
  iconUrl: null,
  backgroundUrl: null,
  memberCount: 0,
  createdAt: '',
  currentUserPermissions: [],
  ...extra,
});

export const channelRecord = (id: string, extra: Partial<Channel> = {}): Channel => ({
  id,
  serverId: 's1',
  name: id,
  type: 'text',
  topic: null,
  categoryId: null,
  position: 0,
  effectivePermissions: [],
  ...extra,
});

export const memberRecord = (userId: string, extra: Partial<Member> = {}): Member => ({
  userId,
  username: userId,
  displayName: userId,
  nickname: null,
  avatarUrl: null,
  status: 'online',
  roleIds: [],
  isMuted: false,
  isTextMuted: false,
  timedOutUntil: null,
  mentionsEnabled: true,
  joinedAt: '',
  isBot: false,
  ...extra,
});

export const roleRecord = (id: string, position: number, extra: Partial<Role> = {}): Role => ({
  id,
  name: id,
  colorHex: null,
  position,
  permissions: [],
  displaySeparately: false,
  mentionable: false,
  isSystemDefault: false,
  memberCount: 0,
  ...extra,
});
