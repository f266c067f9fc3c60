import { api } from '../client';
import type {
  BanEntry,
  ChannelLayout,
  InviteRecord,
  JsonRecord,
  MemberDirectoryPage,
  ModerationLogEntry,
  UploadFileInfo,
  UploadSession,
  VoiceStateEntry,
} from '../records';
import { answer, bodyOrEmpty, done, path, query } from '../request';
import { uploadBody } from './users';

export const MEMBER_DIRECTORY_PAGE_SIZE = 120;

export interface CreateChannelInput {
  name: string;
  topic: string | null;
  type: 'text' | 'voice';
  categoryId: string | null;
}

export interface UpdateChannelInput {
  name: string;
  topic: string | null;
}

/** Exactly one of `durationMinutes` and `untilUtc` is set. */
export type MemberTimeoutInput =
  | { durationMinutes: number; untilUtc?: null; reason?: string | null }
  | { durationMinutes?: null; untilUtc: string; reason?: string | null };

export interface RoleChanges {
  name?: string;
  colorHex?: string | null;
  permissions?: string[];
  displaySeparately?: boolean;
  mentionable?: boolean;
}

export interface CreateEmojiInput {
  name: string;
  objectKey: string;
  isAnimated: boolean;
}

export interface CreateInviteInput {
  expiresInHours: number | null;
  isUnlimited: boolean;
  /** How many joins the invite allows; absent or null for no limit. */
  maxUses?: number | null;
}

export const serverApi = {
  getAll<Server = JsonRecord>(): Promise<Server[]> {
    return answer(api.get('/servers'));
  },
  getServer<Server = JsonRecord>(serverId: string): Promise<Server> {
    return answer(api.get(path`/servers/${serverId}`));
  },
  create<Server = JsonRecord>(name: string): Promise<Server> {
    return answer(api.post('/servers', { name }));
  },
  update<Server = JsonRecord>(serverId: string, name: string): Promise<Server> {
    return answer(api.patch(path`/servers/${serverId}`, { name }));
  },
  delete(serverId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}`));
  },
  leave(serverId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/membership`));
  },

  createIconUploadSession(serverId: string, file: UploadFileInfo): Promise<UploadSession> {
    return answer(api.post(path`/servers/${serverId}/icon/upload-session`, uploadBody(file)));
  },
  finalizeIconUpload<Server = JsonRecord>(serverId: string, objectKey: string): Promise<Server> {
    return answer(api.post(path`/servers/${serverId}/icon/complete`, { objectKey }));
  },
  deleteIcon<Server = JsonRecord>(serverId: string): Promise<Server> {
    return answer(api.delete(path`/servers/${serverId}/icon`));
  },
  createBackgroundUploadSession(serverId: string, file: UploadFileInfo): Promise<UploadSession> {
    return answer(api.post(path`/servers/${serverId}/background/upload-session`, uploadBody(file)));
  },
  finalizeBackgroundUpload<Server = JsonRecord>(serverId: string, objectKey: string): Promise<Server> {
    return answer(api.post(path`/servers/${serverId}/background/complete`, { objectKey }));
  },
  deleteBackground<Server = JsonRecord>(serverId: string): Promise<Server> {
    return answer(api.delete(path`/servers/${serverId}/background`));
  },

  getChannels<Channel = JsonRecord>(serverId: string): Promise<Channel[]> {
    return answer(api.get(path`/servers/${serverId}/channels`));
  },
  getChannelCategories<Category = JsonRecord>(serverId: string): Promise<Category[]> {
    return answer(api.get(path`/servers/${serverId}/channels/categories`));
  },
  createChannel<Channel = JsonRecord>(serverId: string, input: CreateChannelInput): Promise<Channel> {
    const { name, topic, type, categoryId } = input;
    return answer(api.post(path`/servers/${serverId}/channels`, { name, topic, type, categoryId }));
  },
  updateChannel<Channel = JsonRecord>(serverId: string, channelId: string, input: UpdateChannelInput): Promise<Channel> {
    const { name, topic } = input;
    return answer(api.patch(path`/servers/${serverId}/channels/${channelId}`, { name, topic }));
  },
  deleteChannel(serverId: string, channelId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/channels/${channelId}`));
  },
  createCategory<Category = JsonRecord>(serverId: string, name: string): Promise<Category> {
    return answer(api.post(path`/servers/${serverId}/channels/categories`, { name }));
  },
  updateCategory<Category = JsonRecord>(serverId: string, categoryId: string, name: string): Promise<Category> {
    return answer(api.patch(path`/servers/${serverId}/channels/categories/${categoryId}`, { name }));
  },
  deleteCategory(serverId: string, categoryId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/channels/categories/${categoryId}`));
  },
  reorderChannelLayout(serverId: string, layout: ChannelLayout): Promise<void> {
    return done(
      api.put(path`/servers/${serverId}/channels/layout`, {
        categories: layout.categories.map(({ id, position }) => ({ id, position })),
        channels: layout.channels.map(({ id, categoryId, position }) => ({ id, categoryId, position })),
      }),
    );
  },
  getChannelPermissions<Override = JsonRecord>(serverId: string, channelId: string): Promise<Override[]> {
    return answer(api.get(path`/servers/${serverId}/channels/${channelId}/permissions`));
  },
  replaceChannelPermissions<Override = JsonRecord>(serverId: string, channelId: string, overrides: Override[]): Promise<void> {
    return done(api.put(path`/servers/${serverId}/channels/${channelId}/permissions`, { overrides }));
  },
  getCategoryPermissions<Override = JsonRecord>(serverId: string, categoryId: string): Promise<Override[]> {
    return answer(api.get(path`/servers/${serverId}/categories/${categoryId}/permissions`));
  },
  replaceCategoryPermissions<Override = JsonRecord>(serverId: string, categoryId: string, overrides: Override[]): Promise<void> {
    return done(api.put(path`/servers/${serverId}/categories/${categoryId}/permissions`, { overrides }));
  },

  getMembers<Member = JsonRecord>(serverId: string): Promise<Member[]> {
    return answer(api.get(path`/servers/${serverId}/members`));
  },
  getMemberDirectoryPage<Member = JsonRecord>(
    serverId: string,
    options: { limit?: number; cursor?: string | null } = {},
  ): Promise<MemberDirectoryPage<Member>> {
    const { limit = MEMBER_DIRECTORY_PAGE_SIZE, cursor } = options;
    return answer(api.get(path`/servers/${serverId}/members/directory`, { params: query({ limit, cursor }) }));
  },
  kickMember(serverId: string, userId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/members/${userId}`));
  },
  updateMemberRoles(serverId: string, userId: string, roleIds: string[]): Promise<void> {
    return done(api.put(path`/servers/${serverId}/members/${userId}/roles`, { roleIds }));
  },
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): Promise<void> {
    return done(api.put(path`/servers/${serverId}/members/${userId}/mute`, { isMuted }));
  },
  applyMemberTimeout(serverId: string, userId: string, input: MemberTimeoutInput): Promise<void> {
    return done(
      api.put(path`/servers/${serverId}/members/${userId}/timeout`, {
        durationMinutes: input.durationMinutes ?? null,
        untilUtc: input.untilUtc ?? null,
        reason: input.reason ?? null,
      }),
    );
  },
  clearMemberTimeout(serverId: string, userId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/members/${userId}/timeout`));
  },
  applyMemberBan(serverId: string, userId: string, reason: string | null = null): Promise<void> {
    return done(api.put(path`/servers/${serverId}/members/${userId}/ban`, { reason, isActive: true }));
  },
  clearMemberBan(serverId: string, userId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/members/${userId}/ban`));
  },
  moveMemberVoiceChannel(serverId: string, userId: string, channelId: string): Promise<void> {
    return done(api.put(path`/servers/${serverId}/members/${userId}/voice-channel`, { channelId }));
  },
  updateOwnMentionPreference(serverId: string, mentionsEnabled: boolean): Promise<{ userId: string; mentionsEnabled: boolean }> {
    return answer(api.put(path`/servers/${serverId}/membership/mentions`, { mentionsEnabled }));
  },
  getBans(serverId: string): Promise<BanEntry[]> {
    return answer(api.get(path`/servers/${serverId}/bans`));
  },
  getModerationLogs(serverId: string): Promise<ModerationLogEntry[]> {
    return answer(api.get(path`/servers/${serverId}/moderation/logs`));
  },

  getRoles<Role = JsonRecord>(serverId: string): Promise<Role[]> {
    return answer(api.get(path`/servers/${serverId}/roles`));
  },
  createRole<Role = JsonRecord>(serverId: string, body?: RoleChanges): Promise<Role> {
    return answer(api.post(path`/servers/${serverId}/roles`, bodyOrEmpty(body)));
  },
  updateRole<Role = JsonRecord>(serverId: string, roleId: string, changes: RoleChanges): Promise<Role> {
    return answer(api.patch(path`/servers/${serverId}/roles/${roleId}`, changes));
  },
  deleteRole(serverId: string, roleId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/roles/${roleId}`));
  },
  reorderRoles(serverId: string, roleIds: string[]): Promise<void> {
    return done(api.put(path`/servers/${serverId}/roles/order`, { roleIds }));
  },
  getCommands<Command = JsonRecord>(serverId: string): Promise<Command[]> {
    return answer(api.get(path`/servers/${serverId}/commands`));
  },

  getEmojis<Emoji = JsonRecord>(serverId: string): Promise<Emoji[]> {
    return answer(api.get(path`/servers/${serverId}/emojis`));
  },
  createEmojiUploadSession(serverId: string, file: UploadFileInfo): Promise<UploadSession> {
    return answer(api.post(path`/servers/${serverId}/emojis/upload-session`, uploadBody(file)));
  },
  createEmoji<Emoji = JsonRecord>(serverId: string, input: CreateEmojiInput): Promise<Emoji> {
    const { name, objectKey, isAnimated } = input;
    return answer(api.post(path`/servers/${serverId}/emojis`, { name, objectKey, isAnimated }));
  },
  updateEmoji<Emoji = JsonRecord>(serverId: string, emojiId: string, name: string): Promise<Emoji> {
    return answer(api.patch(path`/servers/${serverId}/emojis/${emojiId}`, { name }));
  },
  deleteEmoji(serverId: string, emojiId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/emojis/${emojiId}`));
  },

  getChannelReadStates<ReadState = JsonRecord>(serverId: string): Promise<ReadState[]> {
    return answer(api.get(path`/servers/${serverId}/read-states`));
  },
  getVoiceState(serverId: string): Promise<VoiceStateEntry[]> {
    return answer(api.get(path`/servers/${serverId}/voice-state`));
  },

  createInvite(serverId: string, body?: CreateInviteInput): Promise<InviteRecord> {
    return answer(api.post(path`/servers/${serverId}/invites`, bodyOrEmpty(body)));
  },
  getInvites(serverId: string): Promise<InviteRecord[]> {
    return answer(api.get(path`/servers/${serverId}/invites`));
  },
  deleteInvite(serverId: string, inviteId: string): Promise<void> {
    return done(api.delete(path`/servers/${serverId}/invites/${inviteId}`));
  },
  sendDirectInvite(serverId: string, targetUserId: string): Promise<{ invite: InviteRecord; conversationId: string }> {
    return answer(api.post(path`/servers/${serverId}/invites/direct-messages`, { targetUserId }));
  },
};
