// Records the REST modules name. Records that belong to a store (servers,
// channels, members, roles, messages, conversations, friendships) are typed by
// that store; the operations take them as a type parameter and default to a
// plain JSON object.

export type JsonRecord = Record<string, unknown>;

export interface UploadSession {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  publicUrl: string;
}

export interface UploadFileInfo {
  fileName: string;
  contentType: string;
  size: number;
}

export interface LegalDocumentRef {
  slug: string;
  version: string;
}

export interface InviteRecord {
  id: string;
  code: string;
  creatorDisplayName: string;
  useCount: number;
  maxUses: number | null;
  expiresAt: string | null;
  createdAt: string;
}

export interface InvitePreview {
  serverId: string;
  serverName: string;
  serverIconUrl: string | null;
  memberCount: number;
  expiresAt: string | null;
  maxUses: number | null;
  useCount: number;
}

export interface BanEntry {
  id: string;
  userId: string;
  username: string;
  displayName: string;
  actorDisplayName: string;
  reason: string | null;
  isActive: boolean;
  createdAt: string;
  liftedAt: string | null;
}

export interface ModerationLogEntry {
  id: string;
  actionType: string;
  actorDisplayName: string;
  targetDisplayName: string;
  reason: string | null;
  createdAt: string;
}

export interface VoiceStateEntry {
  channelId: string;
  participants: VoiceParticipantEntry[];
}

export interface VoiceParticipantEntry {
  userId: string;
  displayName: string;
  avatarUrl?: string | null;
}

export interface VoiceJoinGrant {
  token: string;
  url: string;
  participants?: VoiceParticipantEntry[];
  canPublishMicrophone?: boolean;
  canShareScreen?: boolean;
}

/** A reaction is named by a custom emoji id or by a unicode emoji. */
export type ReactionKey = { customEmojiId: string; unicodeEmoji?: never } | { unicodeEmoji: string; customEmojiId?: never };

export interface ChannelLayout {
  categories: { id: string; position: number }[];
  channels: { id: string; categoryId: string | null; position: number }[];
}

/** A page of a history, newest last: `hasMore` when older messages remain before `oldestId`. */
export interface MessagePage<M = JsonRecord> {
  messages: M[];
  hasMore: boolean;
  oldestId: string | null;
}

/** The messages around `messageId` (a jump into a history); `hasOlder` when the history goes back further. */
export interface MessageContext<M = JsonRecord> {
  messages: M[];
  hasOlder: boolean;
  messageId: string;
}

/** One page of a server's member directory; `nextCursor` is opaque and null on the last page. */
export interface MemberDirectoryPage<Member = JsonRecord> {
  members: Member[];
  nextCursor: string | null;
}

export interface MessageAttachmentRef {
  objectKey: string;
  fileName: string;
}
