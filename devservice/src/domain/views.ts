import type { Service } from '../core/service.ts';
import type {
  Category,
  Channel,
  Conversation,
  Invite,
  Member,
  Message,
  Notification,
  Presence,
  Role,
  Server,
  StoredReaction,
  User,
} from '../core/state.ts';
import { channelPermissions, serverPermissions } from './permissions.ts';
import { MESSAGE_FILE_URL_SECONDS, signedAttachmentUrl } from './attachmentFiles.ts';

/** Stored addresses of this service's own objects are paths; answers carry absolute addresses. */
export function abs(svc: Service, url: string | null | undefined): string | null {
  if (!url) return null;
  return url.startsWith('/') ? svc.origin + url : url;
}

/** What others see: the chosen status while connected, else offline (seeded users may simulate one). */
export function presenceOf(svc: Service, user: User): Presence {
  if (svc.hub.isOnline(user.id)) return user.status === 'offline' ? 'offline' : user.status;
  return user.simulatedPresence ?? 'offline';
}

export function sessionUserView(svc: Service, user: User) {
  return {
    id: user.id,
    username: user.username,
    displayName: user.displayName,
    email: user.email,
    avatarUrl: abs(svc, user.avatarUrl),
    status: user.status,
    isPlatformAdmin: user.isPlatformAdmin,
    allowDirectMessagesFromNonFriends: user.allowDirectMessagesFromNonFriends,
  };
}

export function userSummary(svc: Service, user: User) {
  return {
    userId: user.id,
    username: user.username,
    displayName: user.displayName,
    avatarUrl: abs(svc, user.avatarUrl),
    status: presenceOf(svc, user),
  };
}

export function memberCount(svc: Service, serverId: string): number {
  let n = 0;
  for (const m of Object.values(svc.state.members)) if (m.serverId === serverId) n++;
  return n;
}

export function serverView(svc: Service, server: Server, viewerId: string) {
  return {
    id: server.id,
    name: server.name,
    ownerId: server.ownerId,
    iconUrl: abs(svc, server.iconUrl),
    backgroundUrl: abs(svc, server.backgroundUrl),
    memberCount: memberCount(svc, server.id),
    createdAt: server.createdAt,
    currentUserPermissions: serverPermissions(svc, server.id, viewerId),
  };
}

export const categoryView = (c: Category) => ({ id: c.id, serverId: c.serverId, name: c.name, position: c.position });

export function channelView(svc: Service, channel: Channel, viewerId: string) {
  const perms = channelPermissions(svc, channel, viewerId);
  return {
    id: channel.id,
    serverId: channel.serverId,
    name: channel.name,
    type: channel.type,
    topic: channel.topic,
    categoryId: channel.categoryId,
    position: channel.position,
    effectivePermissions: perms,
    currentUserPermissions: perms,
  };
}

export function memberView(svc: Service, member: Member) {
  const user = svc.state.users[member.userId];
  return {
    userId: member.userId,
    username: user?.username ?? '',
    displayName: user?.displayName ?? '',
    nickname: member.nickname,
    avatarUrl: abs(svc, user?.avatarUrl),
    status: user ? presenceOf(svc, user) : 'offline',
    roleIds: member.roleIds,
    isMuted: member.isMuted,
    isTextMuted: member.isTextMuted,
    timedOutUntil: member.timedOutUntil && Date.parse(member.timedOutUntil) > Date.now() ? member.timedOutUntil : null,
    mentionsEnabled: member.mentionsEnabled,
    joinedAt: member.joinedAt,
    isBot: user?.isBot ?? false,
  };
}

export function roleView(svc: Service, role: Role) {
  let count = 0;
  for (const m of Object.values(svc.state.members)) {
    if (m.serverId === role.serverId && (role.isSystemDefault || m.roleIds.includes(role.id))) count++;
  }
  return {
    id: role.id,
    name: role.name,
    colorHex: role.colorHex,
    position: role.position,
    permissions: role.permissions,
    displaySeparately: role.displaySeparately,
    mentionable: role.mentionable,
    isSystemDefault: role.isSystemDefault,
    memberCount: count,
  };
}

export function reactionView(svc: Service, r: StoredReaction, viewerId: string) {
  const emoji = r.customEmojiId ? svc.state.emojis[r.customEmojiId] : undefined;
  return {
    key: r.key,
    kind: r.kind,
    unicodeEmoji: r.unicodeEmoji,
    customEmoji: r.kind === 'custom' ? { id: r.customEmojiId, name: emoji?.name ?? 'emoji', imageUrl: abs(svc, emoji?.imageUrl) } : null,
    count: r.userIds.length,
    reactedByCurrentUser: r.userIds.includes(viewerId),
  };
}

export function reactionsView(svc: Service, reactions: StoredReaction[], viewerId: string) {
  return reactions.filter((r) => r.userIds.length > 0).map((r) => reactionView(svc, r, viewerId));
}

export function messageView(svc: Service, m: Message, viewerId: string) {
  const author = svc.state.users[m.authorId];
  const reply = m.replyToId ? svc.state.messages[m.replyToId] : undefined;
  const replyAuthor = reply ? svc.state.users[reply.authorId] : undefined;
  const view: Record<string, unknown> = {
    id: m.id,
    authorId: m.authorId,
    authorUsername: author?.username ?? '',
    authorDisplayName: author?.displayName ?? '',
    authorAvatarUrl: abs(svc, author?.avatarUrl),
    content: m.isDeleted ? '' : m.content,
    createdAt: m.createdAt,
    editedAt: m.editedAt,
    pinnedAt: m.pinnedAt,
    isDeleted: m.isDeleted,
    replyTo: reply
      ? {
          id: reply.id,
          authorId: reply.authorId,
          authorDisplayName: replyAuthor?.displayName ?? '',
          authorAvatarUrl: abs(svc, replyAuthor?.avatarUrl),
          content: reply.isDeleted ? '' : reply.content,
          isDeleted: reply.isDeleted,
        }
      : null,
    attachments: m.isDeleted
      ? []
      : m.attachments.map((a) => ({
          id: a.id,
          fileName: a.fileName,
          contentType: a.contentType,
          sizeBytes: a.sizeBytes,
          isImage: a.isImage,
          url: signedAttachmentUrl(svc, a, MESSAGE_FILE_URL_SECONDS).url,
        })),
    reactions: m.isDeleted ? [] : reactionsView(svc, m.reactions, viewerId),
    linkPreview: m.isDeleted ? null : m.linkPreview,
  };
  if (m.channelId) view.channelId = m.channelId;
  if (m.conversationId) view.conversationId = m.conversationId;
  return view;
}

export function conversationView(svc: Service, c: Conversation, viewerId: string) {
  const timeline = svc.state.timelines[c.id] ?? [];
  let last: Message | undefined;
  for (let i = timeline.length - 1; i >= 0; i--) {
    const m = svc.state.messages[timeline[i]];
    if (m && !m.isDeleted) {
      last = m;
      break;
    }
  }
  return {
    id: c.id,
    type: c.type,
    name: c.name,
    members: c.memberIds
      .map((id) => svc.state.users[id])
      .filter(Boolean)
      .map((u) => userSummary(svc, u!)),
    lastMessage: last ? messageView(svc, last, viewerId) : null,
    lastMessageAt: last?.createdAt ?? null,
    updatedAt: c.updatedAt,
  };
}

export function notificationView(svc: Service, n: Notification) {
  const server = n.serverId ? svc.state.servers[n.serverId] : undefined;
  const channel = n.channelId ? svc.state.channels[n.channelId] : undefined;
  const conversation = n.conversationId ? svc.state.conversations[n.conversationId] : undefined;
  const actor = n.actorId ? svc.state.users[n.actorId] : undefined;
  return {
    id: n.id,
    type: n.type,
    friendshipId: n.friendshipId,
    serverId: n.serverId,
    serverName: server?.name ?? null,
    channelId: n.channelId,
    channelName: channel?.name ?? null,
    messageId: n.messageId,
    conversationId: n.conversationId,
    conversationName: conversation ? conversationTitle(svc, conversation, n.userId) : null,
    conversationMessageId: n.conversationMessageId,
    actor: actor ? { userId: actor.id, displayName: actor.displayName, avatarUrl: abs(svc, actor.avatarUrl) } : null,
    title: n.title,
    body: n.body,
    isRead: n.isRead,
    createdAt: n.createdAt,
    readAt: n.readAt,
  };
}

export function conversationTitle(svc: Service, c: Conversation, viewerId: string): string {
  if (c.name) return c.name;
  return c.memberIds
    .filter((id) => id !== viewerId)
    .map((id) => svc.state.users[id]?.displayName ?? '')
    .filter(Boolean)
    .join(', ');
}

export function inviteView(svc: Service, inv: Invite) {
  return {
    id: inv.id,
    code: inv.code,
    creatorDisplayName: svc.state.users[inv.creatorId]?.displayName ?? '',
    useCount: inv.useCount,
    maxUses: inv.maxUses,
    expiresAt: inv.expiresAt,
    createdAt: inv.createdAt,
  };
}
