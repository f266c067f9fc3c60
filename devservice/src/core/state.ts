import { readFileSync, writeFileSync, renameSync, existsSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

export type Presence = 'online' | 'idle' | 'dnd' | 'offline';

export interface User {
  id: string;
  username: string;
  displayName: string;
  email: string;
  passwordHash: string;
  avatarUrl: string | null;
  status: Presence;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
  isBot: boolean;
  platformBanned: boolean;
  /** Seeded users that never connect still show this presence so the demo looks alive. */
  simulatedPresence: Presence | null;
  createdAt: string;
  acceptedLegalDocuments: { slug: string; version: string }[];
}

export interface Server {
  id: string;
  name: string;
  ownerId: string;
  iconUrl: string | null;
  backgroundUrl: string | null;
  createdAt: string;
}

export interface Category {
  id: string;
  serverId: string;
  name: string;
  position: number;
}

export interface Channel {
  id: string;
  serverId: string;
  name: string;
  type: 'text' | 'voice';
  topic: string | null;
  categoryId: string | null;
  position: number;
}

export interface Member {
  serverId: string;
  userId: string;
  nickname: string | null;
  roleIds: string[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: string | null;
  mentionsEnabled: boolean;
  joinedAt: string;
}

export interface Role {
  id: string;
  serverId: string;
  name: string;
  colorHex: string | null;
  position: number;
  permissions: string[];
  displaySeparately: boolean;
  mentionable: boolean;
  isSystemDefault: boolean;
}

export interface Override {
  id: string;
  scope: 'channel' | 'category';
  scopeId: string;
  targetType: 'Everyone' | 'Role' | 'Member';
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: string[];
  denyPermissions: string[];
}

export interface Attachment {
  id: string;
  objectKey: string;
  fileName: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
  url: string;
}

export interface StoredReaction {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmojiId: string | null;
  userIds: string[];
}

export interface LinkPreview {
  url: string;
  siteName: string | null;
  title: string | null;
  description: string | null;
  imageUrl: string | null;
}

export interface Message {
  id: string;
  channelId: string | null;
  conversationId: string | null;
  authorId: string;
  content: string;
  createdAt: string;
  editedAt: string | null;
  pinnedAt: string | null;
  isDeleted: boolean;
  replyToId: string | null;
  attachments: Attachment[];
  reactions: StoredReaction[];
  linkPreview: LinkPreview | null;
}

export interface Conversation {
  id: string;
  type: 'direct' | 'group';
  name: string | null;
  memberIds: string[];
  createdAt: string;
  updatedAt: string;
}

export interface ReadMark {
  lastReadMessageId: string | null;
  lastReadAt: string | null;
}

export interface Friendship {
  id: string;
  requesterId: string;
  addresseeId: string;
  status: 'pending' | 'accepted' | 'rejected';
  createdAt: string;
  acceptedAt: string | null;
}

export interface Block {
  blockerId: string;
  blockedId: string;
  createdAt: string;
}

export interface Notification {
  id: string;
  userId: string;
  type: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
  actorId: string | null;
  title: string;
  body: string;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
}

export interface Invite {
  id: string;
  code: string;
  serverId: string;
  creatorId: string;
  useCount: number;
  maxUses: number | null;
  expiresAt: string | null;
  createdAt: string;
}

export interface Ban {
  id: string;
  serverId: string;
  userId: string;
  actorId: string;
  reason: string | null;
  isActive: boolean;
  createdAt: string;
  liftedAt: string | null;
}

export interface ModerationLog {
  id: string;
  serverId: string;
  actionType: string;
  actorId: string;
  targetId: string | null;
  reason: string | null;
  createdAt: string;
}

export interface Emoji {
  id: string;
  serverId: string;
  name: string;
  imageUrl: string;
  isAnimated: boolean;
  createdAt: string;
}

export interface Command {
  id: string;
  serverId: string;
  botUserId: string;
  name: string;
  description: string;
  options: { name: string; required: boolean }[];
}

export interface Upload {
  objectKey: string;
  purpose: 'attachment' | 'avatar' | 'icon' | 'background' | 'emoji';
  ownerId: string;
  scopeId: string | null;
  fileName: string;
  contentType: string;
  declaredSize: number;
  policy: string;
  policyExpiresAt: string;
  stored: boolean;
  sizeBytes: number;
  consumed: boolean;
}

export interface State {
  counter: number;
  users: Record<string, User>;
  /**
   * Rotating refresh tokens; every token of one sign-in shares its `sessionId` (the token family). A spent
   * token stays (with `spent`) until it expires: it refreshes nothing, but still names its family to a revoke.
   */
  refreshTokens: Record<string, { userId: string; expiresAt: string; sessionId?: string; spent?: boolean }>;
  /** Sign-ins ended by a revoke: session id → when its last access token expires at the latest. */
  revokedSessions: Record<string, string>;
  servers: Record<string, Server>;
  categories: Record<string, Category>;
  channels: Record<string, Channel>;
  /** key: serverId + ":" + userId */
  members: Record<string, Member>;
  roles: Record<string, Role>;
  overrides: Record<string, Override>;
  messages: Record<string, Message>;
  /** message ids oldest first, per channel or conversation id */
  timelines: Record<string, string[]>;
  conversations: Record<string, Conversation>;
  /** key: channelId + ":" + userId */
  readMarks: Record<string, ReadMark>;
  friendships: Record<string, Friendship>;
  blocks: Block[];
  notifications: Record<string, Notification>;
  invites: Record<string, Invite>;
  bans: Record<string, Ban>;
  moderationLogs: ModerationLog[];
  emojis: Record<string, Emoji>;
  commands: Record<string, Command>;
  /** key: ownerId + ":" + targetId */
  notes: Record<string, string>;
  /** key: messageId + ":" + userId */
  reports: Record<string, { reason: string | null; createdAt: string }>;
  uploads: Record<string, Upload>;
}

export function emptyState(): State {
  return {
    counter: 0,
    users: {},
    refreshTokens: {},
    revokedSessions: {},
    servers: {},
    categories: {},
    channels: {},
    members: {},
    roles: {},
    overrides: {},
    messages: {},
    timelines: {},
    conversations: {},
    readMarks: {},
    friendships: {},
    blocks: [],
    notifications: {},
    invites: {},
    bans: {},
    moderationLogs: [],
    emojis: {},
    commands: {},
    notes: {},
    reports: {},
    uploads: {},
  };
}

export function loadStateFile(file: string): State | null {
  if (!existsSync(file)) return null;
  try {
    const parsed = JSON.parse(readFileSync(file, 'utf8')) as Partial<State>;
    return { ...emptyState(), ...parsed };
  } catch {
    return null;
  }
}

export function saveStateFile(file: string, state: State): void {
  const tmp = `${file}.tmp`;
  writeFileSync(tmp, JSON.stringify(state));
  renameSync(tmp, file);
}

/** Stored files sit beside the data file, one file per object key (key encoded as base64url). */
export function objectsDir(dataFile: string): string {
  return `${dataFile}.objects`;
}

export function loadObjects(dataFile: string, into: Map<string, Buffer>): void {
  const dir = objectsDir(dataFile);
  if (!existsSync(dir)) return;
  for (const name of readdirSync(dir)) {
    into.set(Buffer.from(name, 'base64url').toString('utf8'), readFileSync(join(dir, name)));
  }
}

/** Removes one stored file from the data folder. */
export function removeObjectFile(dataFile: string, key: string): void {
  rmSync(join(objectsDir(dataFile), Buffer.from(key, 'utf8').toString('base64url')), { force: true });
}

export function saveObjects(dataFile: string, objects: Map<string, Buffer>, written: Set<string>): void {
  const dir = objectsDir(dataFile);
  mkdirSync(dir, { recursive: true });
  for (const [key, data] of objects) {
    if (written.has(key)) continue;
    writeFileSync(join(dir, Buffer.from(key, 'utf8').toString('base64url')), data);
    written.add(key);
  }
}
