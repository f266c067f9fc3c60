import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AxiosInstance } from 'axios';
import { startTestService, uploadFile, world, type TestService, type World } from './helpers.ts';

/**
 * One row per catalogue operation, run in order against the demo world: status and the fields the client reads.
 * Rows may stash ids in `ctx` for later rows.
 */
interface Ctx {
  [k: string]: any;
}
type Who = 'demo' | 'ayla' | 'kerem' | 'nora' | 'mert';
interface Row {
  name: string;
  as?: Who;
  method: 'get' | 'post' | 'put' | 'patch' | 'delete';
  path: (c: Ctx) => string;
  body?: (c: Ctx) => unknown;
  params?: (c: Ctx) => Record<string, string>;
  prepare?: (c: Ctx) => Promise<void>;
  status?: number;
  /** Fields the answer (or its first element, for lists) must carry. */
  fields?: string[];
  after?: (data: any, c: Ctx) => void | Promise<void>;
}

let svc: TestService;
let w: World;
const ctx: Ctx = {};
const clients = {} as Record<Who, AxiosInstance>;
const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

async function uploadVia(as: Who, path: string, fileName = 'pic.png') {
  const s = await clients[as].post(path, { fileName, contentType: 'image/png', size: png.length });
  expect(s.status).toBe(200);
  expect((await uploadFile(s.data, png, fileName, 'image/png')).status).toBe(204);
  return s.data.objectKey as string;
}

beforeAll(async () => {
  svc = await startTestService('demo');
  w = await world(svc);
  for (const who of ['demo', 'ayla', 'kerem', 'nora', 'mert'] as Who[]) clients[who] = svc.client((await svc.signIn(who)).accessToken);
  const id = (name: string) => w.users.find((u) => u.username === name)!.id;
  const deep = w.servers.find((s) => s.name === 'Deep Circuit')!;
  Object.assign(ctx, {
    demo: id('demo'),
    ayla: id('ayla'),
    kerem: id('kerem'),
    nora: id('nora'),
    mert: id('mert'),
    jonas: id('jonas'),
    selin: id('selin'),
    s1: deep.id,
    general: deep.channels.find((c) => c.name === 'general')!.id,
    lounge: deep.channels.find((c) => c.name === 'Lounge')!.id,
    gaming: deep.channels.find((c) => c.name === 'Gaming')!.id,
    crew: deep.roles.find((r) => r.name === 'Crew')!.id,
    dm: w.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(id('ayla')))!.id,
  });
  const page = await clients.demo.get(`/channels/${ctx.general}/messages`);
  ctx.aylaMessage = page.data.messages.find((m: any) => m.authorId === ctx.ayla).id;
  const dmPage = await clients.demo.get(`/conversations/${ctx.dm}/messages`);
  ctx.aylaDm = dmPage.data.messages.find((m: any) => m.authorId === ctx.ayla).id;
});
afterAll(() => svc.close());

const MESSAGE = [
  'id',
  'authorId',
  'authorUsername',
  'authorDisplayName',
  'authorAvatarUrl',
  'content',
  'createdAt',
  'editedAt',
  'pinnedAt',
  'isDeleted',
  'replyTo',
  'attachments',
  'reactions',
  'linkPreview',
];
const SERVER = ['id', 'name', 'ownerId', 'iconUrl', 'backgroundUrl', 'memberCount', 'createdAt', 'currentUserPermissions'];
const CHANNEL = ['id', 'serverId', 'name', 'type', 'topic', 'categoryId', 'position', 'effectivePermissions'];
const MEMBER = [
  'userId',
  'username',
  'displayName',
  'nickname',
  'avatarUrl',
  'status',
  'roleIds',
  'isMuted',
  'isTextMuted',
  'timedOutUntil',
  'mentionsEnabled',
  'joinedAt',
  'isBot',
];
const ROLE = ['id', 'name', 'colorHex', 'position', 'permissions', 'displaySeparately', 'mentionable', 'isSystemDefault', 'memberCount'];
const USER = ['id', 'username', 'displayName', 'email', 'avatarUrl', 'status', 'isPlatformAdmin', 'allowDirectMessagesFromNonFriends'];
const UPLOAD = ['uploadUrl', 'fields', 'objectKey', 'publicUrl'];
const INVITE = ['id', 'code', 'creatorDisplayName', 'useCount', 'maxUses', 'expiresAt', 'createdAt'];
const CONVERSATION = ['id', 'type', 'name', 'members', 'lastMessage', 'lastMessageAt', 'updatedAt'];
const READ_STATE = ['channelId', 'unreadCount', 'firstUnreadAt', 'firstUnreadMessageId', 'lastReadAt', 'lastReadMessageId'];
const GRANT = ['token', 'url', 'participants', 'canPublishMicrophone', 'canShareScreen'];
const EMOJI = ['id', 'name', 'imageUrl', 'isAnimated'];
const NOTIFICATION = [
  'id',
  'type',
  'friendshipId',
  'serverId',
  'serverName',
  'channelId',
  'channelName',
  'messageId',
  'conversationId',
  'conversationName',
  'conversationMessageId',
  'actor',
  'title',
  'body',
  'isRead',
  'createdAt',
  'readAt',
];
const S = (c: Ctx) => `/servers/${c.scratch}`;
const CH = (c: Ctx) => `/channels/${c.general}`;
const CV = (c: Ctx) => `/conversations/${c.dm}`;

const rows: Row[] = [
  // users
  { name: 'userApi.getMe', method: 'get', path: () => '/users/me', fields: USER },
  {
    name: 'userApi.updateMe',
    method: 'patch',
    path: () => '/users/me',
    body: () => ({ status: 'dnd', displayName: 'Demo Pilot' }),
    fields: USER,
    after: (d) => expect(d.status).toBe('dnd'),
  },
  {
    name: 'userApi.createAvatarUploadSession',
    method: 'post',
    path: () => '/users/me/avatar/upload-session',
    body: () => ({ fileName: 'me.png', contentType: 'image/png', size: 12 }),
    fields: UPLOAD,
  },
  {
    name: 'userApi.finalizeAvatarUpload',
    method: 'post',
    path: () => '/users/me/avatar/complete',
    prepare: async (c) => {
      c.key = await uploadVia('demo', '/users/me/avatar/upload-session');
    },
    body: (c) => ({ objectKey: c.key }),
    fields: USER,
    after: (d) => expect(d.avatarUrl).toContain('/storage/objects/'),
  },
  {
    name: 'userApi.deleteAvatar',
    method: 'delete',
    path: () => '/users/me/avatar',
    fields: USER,
    after: (d) => expect(d.avatarUrl).toBeNull(),
  },
  { name: 'userApi.getEmojis', method: 'get', path: () => '/users/me/emojis', fields: EMOJI },
  {
    name: 'userApi.getProfileSummary',
    method: 'get',
    path: (c) => `/users/${c.ayla}/profile`,
    fields: ['userId', 'username', 'displayName', 'mutualServers', 'mutualFriends', 'directConversationId'],
  },
  {
    name: 'userApi.saveNote',
    method: 'put',
    path: (c) => `/users/${c.ayla}/note`,
    body: () => ({ content: ' likes synths ' }),
    after: (d) => expect(d.content).toBe('likes synths'),
  },
  { name: 'userApi.getNote', method: 'get', path: (c) => `/users/${c.ayla}/note`, after: (d) => expect(d.content).toBe('likes synths') },

  // servers and structure
  { name: 'serverApi.getAll', method: 'get', path: () => '/servers', fields: SERVER, after: (d) => expect(d).toHaveLength(3) },
  {
    name: 'serverApi.create',
    method: 'post',
    path: () => '/servers',
    body: () => ({ name: ' Scratch ' }),
    fields: SERVER,
    after: (d, c) => {
      c.scratch = d.id;
      expect(d.name).toBe('Scratch');
    },
  },
  { name: 'serverApi.getServer', method: 'get', path: S, fields: SERVER },
  {
    name: 'serverApi.update',
    method: 'patch',
    path: S,
    body: () => ({ name: 'Scratch 2' }),
    after: (d) => expect(d.name).toBe('Scratch 2'),
  },
  {
    name: 'serverApi.createIconUploadSession',
    method: 'post',
    path: (c) => `${S(c)}/icon/upload-session`,
    body: () => ({ fileName: 'i.png', contentType: 'image/png', size: 12 }),
    fields: UPLOAD,
  },
  {
    name: 'serverApi.finalizeIconUpload',
    method: 'post',
    path: (c) => `${S(c)}/icon/complete`,
    prepare: async (c) => {
      c.key = await uploadVia('demo', `${S(c)}/icon/upload-session`);
    },
    body: (c) => ({ objectKey: c.key }),
    after: (d) => expect(d.iconUrl).toContain('/storage/objects/'),
  },
  { name: 'serverApi.deleteIcon', method: 'delete', path: (c) => `${S(c)}/icon`, after: (d) => expect(d.iconUrl).toBeNull() },
  {
    name: 'serverApi.createBackgroundUploadSession',
    method: 'post',
    path: (c) => `${S(c)}/background/upload-session`,
    body: () => ({ fileName: 'b.png', contentType: 'image/png', size: 12 }),
    fields: UPLOAD,
  },
  {
    name: 'serverApi.finalizeBackgroundUpload',
    method: 'post',
    path: (c) => `${S(c)}/background/complete`,
    prepare: async (c) => {
      c.key = await uploadVia('demo', `${S(c)}/background/upload-session`);
    },
    body: (c) => ({ objectKey: c.key }),
    after: (d) => expect(d.backgroundUrl).toContain('/storage/objects/'),
  },
  {
    name: 'serverApi.deleteBackground',
    method: 'delete',
    path: (c) => `${S(c)}/background`,
    after: (d) => expect(d.backgroundUrl).toBeNull(),
  },
  {
    name: 'serverApi.getChannels',
    method: 'get',
    path: (c) => `${S(c)}/channels`,
    fields: CHANNEL,
    after: (d) => expect(d.map((x: any) => x.type).sort()).toEqual(['text', 'voice']),
  },
  {
    name: 'serverApi.getChannelCategories',
    method: 'get',
    path: (c) => `${S(c)}/channels/categories`,
    fields: ['id', 'serverId', 'name', 'position'],
  },
  {
    name: 'serverApi.createCategory',
    method: 'post',
    path: (c) => `${S(c)}/channels/categories`,
    body: () => ({ name: 'Extra' }),
    fields: ['id', 'serverId', 'name', 'position'],
    after: (d, c) => {
      c.category = d.id;
    },
  },
  {
    name: 'serverApi.createChannel',
    method: 'post',
    path: (c) => `${S(c)}/channels`,
    body: (c) => ({ name: 'Side Room', topic: 'x', type: 'text', categoryId: c.category }),
    fields: CHANNEL,
    after: (d, c) => {
      c.channel = d.id;
      expect(d.name).toBe('side-room');
    },
  },
  {
    name: 'serverApi.updateChannel',
    method: 'patch',
    path: (c) => `${S(c)}/channels/${c.channel}`,
    body: () => ({ name: 'side', topic: 'new topic' }),
    fields: CHANNEL,
    after: (d) => expect(d.topic).toBe('new topic'),
  },
  {
    name: 'serverApi.updateCategory',
    method: 'patch',
    path: (c) => `${S(c)}/channels/categories/${c.category}`,
    body: () => ({ name: 'Extras' }),
    after: (d) => expect(d.name).toBe('Extras'),
  },
  {
    name: 'serverApi.reorderChannelLayout',
    method: 'put',
    path: (c) => `${S(c)}/channels/layout`,
    body: (c) => ({ categories: [{ id: c.category, position: 0 }], channels: [{ id: c.channel, categoryId: null, position: 5 }] }),
    status: 204,
  },
  {
    name: 'serverApi.replaceChannelPermissions',
    method: 'put',
    path: (c) => `${S(c)}/channels/${c.channel}/permissions`,
    body: () => ({
      overrides: [
        { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['SendMessages'] },
      ],
    }),
    status: 204,
  },
  {
    name: 'serverApi.getChannelPermissions',
    method: 'get',
    path: (c) => `${S(c)}/channels/${c.channel}/permissions`,
    fields: ['id', 'targetType', 'targetRoleId', 'targetUserId', 'allowPermissions', 'denyPermissions'],
    after: (d) => expect(d[0].denyPermissions).toEqual(['SendMessages']),
  },
  {
    name: 'serverApi.replaceCategoryPermissions',
    method: 'put',
    path: (c) => `/servers/${c.scratch}/categories/${c.category}/permissions`,
    body: () => ({ overrides: [{ targetType: 'Everyone', allowPermissions: ['AddReactions'], denyPermissions: [] }] }),
    status: 204,
  },
  {
    name: 'serverApi.getCategoryPermissions',
    method: 'get',
    path: (c) => `/servers/${c.scratch}/categories/${c.category}/permissions`,
    after: (d) => expect(d).toHaveLength(1),
  },
  { name: 'serverApi.deleteChannel', method: 'delete', path: (c) => `${S(c)}/channels/${c.channel}`, status: 204 },
  { name: 'serverApi.deleteCategory', method: 'delete', path: (c) => `${S(c)}/channels/categories/${c.category}`, status: 204 },
  {
    name: 'serverApi.getCommands',
    method: 'get',
    path: (c) => `/servers/${c.s1}/commands`,
    fields: ['id', 'name', 'description', 'botDisplayName', 'botAvatarUrl', 'options'],
  },
  {
    name: 'serverApi.getChannelReadStates',
    method: 'get',
    path: (c) => `/servers/${c.s1}/read-states`,
    fields: READ_STATE,
    after: (d, c) => expect(d.find((x: any) => x.channelId === c.general).unreadCount).toBeGreaterThan(0),
  },
  {
    name: 'serverApi.updateOwnMentionPreference',
    method: 'put',
    path: (c) => `/servers/${c.s1}/membership/mentions`,
    body: () => ({ mentionsEnabled: true }),
    after: (d, c) => expect(d).toEqual({ userId: c.demo, mentionsEnabled: true }),
  },

  // emojis
  {
    name: 'serverApi.getEmojis',
    method: 'get',
    path: (c) => `/servers/${c.s1}/emojis`,
    fields: EMOJI,
    after: (d) =>
      expect(d.map((e: any) => [e.name, e.isExternal])).toEqual([
        ['vesmaro', false],
        ['owl', true],
      ]),
  },
  {
    name: 'serverApi.createEmojiUploadSession',
    method: 'post',
    path: (c) => `/servers/${c.s1}/emojis/upload-session`,
    body: () => ({ fileName: 'e.png', contentType: 'image/png', size: 12 }),
    fields: UPLOAD,
  },
  {
    name: 'serverApi.createEmoji',
    method: 'post',
    path: (c) => `/servers/${c.s1}/emojis`,
    prepare: async (c) => {
      c.key = await uploadVia('demo', `/servers/${c.s1}/emojis/upload-session`);
    },
    body: (c) => ({ name: 'party', objectKey: c.key, isAnimated: false }),
    fields: EMOJI,
    after: (d, c) => {
      c.emoji = d.id;
    },
  },
  {
    name: 'serverApi.updateEmoji',
    method: 'patch',
    path: (c) => `/servers/${c.s1}/emojis/${c.emoji}`,
    body: () => ({ name: 'party2' }),
    after: (d) => expect(d.name).toBe('party2'),
  },
  { name: 'serverApi.deleteEmoji', method: 'delete', path: (c) => `/servers/${c.s1}/emojis/${c.emoji}`, status: 204 },

  // roles and members
  { name: 'serverApi.getRoles', method: 'get', path: (c) => `/servers/${c.s1}/roles`, fields: ROLE },
  {
    name: 'serverApi.createRole',
    method: 'post',
    path: (c) => `/servers/${c.s1}/roles`,
    body: () => ({}),
    fields: ROLE,
    after: (d, c) => {
      c.role = d.id;
    },
  },
  {
    name: 'serverApi.updateRole',
    method: 'patch',
    path: (c) => `/servers/${c.s1}/roles/${c.role}`,
    body: () => ({ name: 'Guests', colorHex: '#e67e22', permissions: ['AddReactions'], displaySeparately: true, mentionable: false }),
    after: (d) => expect(d).toMatchObject({ name: 'Guests', colorHex: '#E67E22', permissions: ['AddReactions'] }),
  },
  {
    name: 'serverApi.reorderRoles',
    method: 'put',
    path: (c) => `/servers/${c.s1}/roles/order`,
    prepare: async (c) => {
      c.order = (await clients.demo.get(`/servers/${c.s1}/roles`)).data
        .filter((r: any) => !r.isSystemDefault)
        .map((r: any) => r.id)
        .reverse();
    },
    body: (c) => ({ roleIds: c.order }),
    status: 204,
  },
  { name: 'serverApi.deleteRole', method: 'delete', path: (c) => `/servers/${c.s1}/roles/${c.role}`, status: 204 },
  {
    name: 'serverApi.getMembers',
    method: 'get',
    path: (c) => `/servers/${c.s1}/members`,
    fields: MEMBER,
    after: (d) => expect(d).toHaveLength(8),
  },
  {
    name: 'serverApi.getMemberDirectoryPage',
    method: 'get',
    path: (c) => `/servers/${c.s1}/members/directory`,
    params: () => ({ limit: '5' }),
    fields: ['members', 'nextCursor'],
    after: async (d, c) => {
      expect(d.members).toHaveLength(5);
      const next = await clients.demo.get(`/servers/${c.s1}/members/directory`, { params: { limit: 5, cursor: d.nextCursor } });
      expect(next.data.members).toHaveLength(3);
      expect(next.data.nextCursor).toBeNull();
    },
  },
  {
    name: 'serverApi.updateMemberRoles',
    method: 'put',
    path: (c) => `/servers/${c.s1}/members/${c.kerem}/roles`,
    body: (c) => ({ roleIds: [c.crew] }),
    status: 204,
  },
  {
    name: 'serverApi.updateMemberMute',
    method: 'put',
    path: (c) => `/servers/${c.s1}/members/${c.kerem}/mute`,
    body: () => ({ isMuted: true }),
    status: 204,
  },
  {
    name: 'serverApi.applyMemberTimeout',
    method: 'put',
    path: (c) => `/servers/${c.s1}/members/${c.kerem}/timeout`,
    body: () => ({ durationMinutes: 60, untilUtc: null, reason: 'cool down' }),
    status: 204,
  },
  { name: 'serverApi.clearMemberTimeout', method: 'delete', path: (c) => `/servers/${c.s1}/members/${c.kerem}/timeout`, status: 204 },
  {
    name: 'serverApi.getVoiceState',
    method: 'get',
    path: (c) => `/servers/${c.s1}/voice-state`,
    prepare: async (c) => {
      expect((await clients.ayla.post(`/channels/${c.lounge}/voice/join`)).status).toBe(200);
    },
    fields: ['channelId', 'participants'],
    after: (d, c) => expect(d.find((e: any) => e.channelId === c.lounge).participants.map((p: any) => p.userId)).toContain(c.ayla),
  },
  {
    name: 'serverApi.moveMemberVoiceChannel',
    method: 'put',
    path: (c) => `/servers/${c.s1}/members/${c.ayla}/voice-channel`,
    body: (c) => ({ channelId: c.gaming }),
    status: 204,
  },
  {
    name: 'serverApi.applyMemberBan',
    method: 'put',
    path: (c) => `/servers/${c.s1}/members/${c.jonas}/ban`,
    body: () => ({ reason: 'spam', isActive: true }),
    status: 204,
  },
  {
    name: 'serverApi.getBans',
    method: 'get',
    path: (c) => `/servers/${c.s1}/bans`,
    fields: ['id', 'userId', 'username', 'displayName', 'actorDisplayName', 'reason', 'isActive', 'createdAt', 'liftedAt'],
  },
  { name: 'serverApi.clearMemberBan', method: 'delete', path: (c) => `/servers/${c.s1}/members/${c.jonas}/ban`, status: 204 },
  { name: 'serverApi.kickMember', method: 'delete', path: (c) => `/servers/${c.s1}/members/${c.nora}`, status: 204 },
  {
    name: 'serverApi.getModerationLogs',
    method: 'get',
    path: (c) => `/servers/${c.s1}/moderation/logs`,
    fields: ['id', 'actionType', 'actorDisplayName', 'targetDisplayName', 'reason', 'createdAt'],
  },

  // invites
  {
    name: 'serverApi.createInvite',
    method: 'post',
    path: (c) => `/servers/${c.scratch}/invites`,
    body: () => ({ expiresInHours: 24, isUnlimited: false }),
    fields: INVITE,
    after: (d, c) => {
      c.invite = d;
      expect(d.expiresAt).not.toBeNull();
    },
  },
  { name: 'serverApi.getInvites', method: 'get', path: (c) => `/servers/${c.scratch}/invites`, fields: INVITE },
  {
    name: 'inviteApi.get',
    as: 'ayla',
    method: 'get',
    path: (c) => `/invites/${c.invite.code}`,
    fields: ['serverId', 'serverName', 'serverIconUrl', 'memberCount', 'expiresAt', 'maxUses', 'useCount'],
  },
  {
    name: 'inviteApi.join',
    as: 'ayla',
    method: 'post',
    path: (c) => `/invites/${c.invite.code}/join`,
    fields: SERVER,
    after: (d, c) => expect(d.id).toBe(c.scratch),
  },
  { name: 'serverApi.leave', as: 'ayla', method: 'delete', path: (c) => `/servers/${c.scratch}/membership`, status: 204 },
  { name: 'serverApi.deleteInvite', method: 'delete', path: (c) => `/servers/${c.scratch}/invites/${c.invite.id}`, status: 204 },
  {
    name: 'serverApi.sendDirectInvite',
    method: 'post',
    path: (c) => `/servers/${c.scratch}/invites/direct-messages`,
    body: (c) => ({ targetUserId: c.mert }),
    fields: ['invite', 'conversationId'],
  },
  { name: 'serverApi.delete', method: 'delete', path: S, status: 204 },

  // channel messages
  {
    name: 'messageApi.getMessages',
    method: 'get',
    path: (c) => `${CH(c)}/messages`,
    fields: ['messages', 'hasMore', 'oldestId'],
    after: async (d, c) => {
      expect(d.messages).toHaveLength(50);
      expect(d.oldestId).toBe(d.messages[0].id);
      const older = await clients.demo.get(`${CH(c)}/messages`, { params: { before: d.oldestId, limit: 50 } });
      expect(older.data.messages.at(-1).createdAt <= d.messages[0].createdAt).toBe(true);
      expect(older.data.messages.map((m: any) => m.id)).not.toContain(d.oldestId);
    },
  },
  {
    name: 'messageApi.getMessageContext',
    method: 'get',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/context`,
    fields: ['messages', 'hasOlder', 'messageId'],
    after: (d, c) => expect(d.messages.map((m: any) => m.id)).toContain(c.aylaMessage),
  },
  {
    name: 'messageApi.send',
    method: 'post',
    path: (c) => `${CH(c)}/messages`,
    body: (c) => ({
      content: `hello <@${c.ayla}> see https://journal.localhost/road-map`,
      replyToMessageId: c.aylaMessage,
      attachments: [],
    }),
    fields: [...MESSAGE, 'channelId'],
    after: (d, c) => {
      c.mine = d.id;
      expect(d.replyTo.authorId).toBe(c.ayla);
      expect(d.linkPreview).toMatchObject({ url: 'https://journal.localhost/road-map', title: 'Road map' });
    },
  },
  {
    name: 'messageApi.createAttachmentUploadSession',
    method: 'post',
    path: (c) => `${CH(c)}/messages/attachments/upload-session`,
    body: () => ({ fileName: 'notes.txt', contentType: 'text/plain', size: 5 }),
    fields: UPLOAD,
  },
  {
    name: 'messageApi.send (attachment)',
    method: 'post',
    path: (c) => `${CH(c)}/messages`,
    prepare: async (c) => {
      c.key = await uploadVia('demo', `${CH(c)}/messages/attachments/upload-session`, 'shot.png');
    },
    body: (c) => ({ content: '', replyToMessageId: null, attachments: [{ objectKey: c.key, fileName: 'shot.png' }] }),
    after: (d, c) => {
      c.withFile = d.id;
      c.attachment = d.attachments[0].id;
      expect(d.attachments[0]).toMatchObject({ fileName: 'shot.png', isImage: true, sizeBytes: png.length });
    },
  },
  {
    name: 'messageApi.getAttachmentAccessUrl',
    method: 'get',
    path: (c) => `${CH(c)}/messages/${c.withFile}/attachments/${c.attachment}/access-url`,
    fields: ['url'],
    after: async (d) => {
      const file = await fetch(d.url);
      expect(new Uint8Array(await file.arrayBuffer())).toEqual(png);
    },
  },
  {
    name: 'messageApi.executeCommand',
    method: 'post',
    path: (c) => `${CH(c)}/interactions/commands`,
    prepare: async (c) => {
      c.command = (await clients.demo.get(`/servers/${c.s1}/commands`)).data.find((x: any) => x.name === 'roll').id;
    },
    body: (c) => ({ commandId: c.command, rawInput: '/roll 20' }),
    status: 204,
  },
  {
    name: 'messageApi.edit',
    method: 'patch',
    path: (c) => `${CH(c)}/messages/${c.mine}`,
    body: () => ({ content: 'edited text' }),
    fields: MESSAGE,
    after: (d) => expect(d).toMatchObject({ content: 'edited text', linkPreview: null }),
  },
  {
    name: 'messageApi.pin',
    method: 'put',
    path: (c) => `${CH(c)}/messages/${c.mine}/pin`,
    fields: MESSAGE,
    after: (d) => expect(d.pinnedAt).not.toBeNull(),
  },
  {
    name: 'messageApi.getPins',
    method: 'get',
    path: (c) => `${CH(c)}/pins`,
    fields: MESSAGE,
    after: (d, c) => expect(d[0].id).toBe(c.mine),
  },
  {
    name: 'messageApi.unpin',
    method: 'delete',
    path: (c) => `${CH(c)}/messages/${c.mine}/pin`,
    after: (d) => expect(d.pinnedAt).toBeNull(),
  },
  {
    name: 'messageApi.search',
    method: 'get',
    path: (c) => `${CH(c)}/messages/search`,
    params: (c) => ({ q: 'EDITED', authorId: c.demo }),
    fields: ['messages', 'beforeMessageId'],
    after: (d, c) => expect(d.messages.map((m: any) => m.id)).toEqual([c.mine]),
  },
  {
    name: 'messageApi.addReaction',
    method: 'put',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/reactions/me`,
    body: () => ({ unicodeEmoji: '🚀' }),
    fields: ['reactions'],
    after: (d) =>
      expect(d.reactions.find((r: any) => r.key === '🚀')).toMatchObject({ count: 1, reactedByCurrentUser: true, kind: 'unicode' }),
  },
  {
    name: 'messageApi.getReactionDetails',
    method: 'get',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/reactions/details`,
    params: () => ({ unicodeEmoji: '🚀' }),
    after: (d, c) => expect(d.reactions[0].users).toEqual([expect.objectContaining({ userId: c.demo, isCurrentUser: true })]),
  },
  {
    name: 'messageApi.removeReaction',
    method: 'delete',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/reactions/me`,
    body: () => ({ unicodeEmoji: '🚀' }),
    after: (d) => expect(d.reactions.find((r: any) => r.key === '🚀')).toBeUndefined(),
  },
  {
    name: 'messageApi.removeUserReaction',
    method: 'delete',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/reactions/users/${c.ayla}`,
    prepare: async (c) => {
      await clients.ayla.put(`${CH(c)}/messages/${c.aylaMessage}/reactions/me`, { unicodeEmoji: '🍕' });
    },
    body: () => ({ unicodeEmoji: '🍕' }),
    after: (d) => expect(d.reactions.find((r: any) => r.key === '🍕')).toBeUndefined(),
  },
  { name: 'messageApi.clearAllReactions', method: 'delete', path: (c) => `${CH(c)}/messages/${c.aylaMessage}/reactions`, status: 204 },
  {
    name: 'messageApi.report',
    method: 'post',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/report`,
    body: () => ({ reason: 'spam' }),
    status: 204,
  },
  {
    name: 'messageApi.report (again)',
    method: 'post',
    path: (c) => `${CH(c)}/messages/${c.aylaMessage}/report`,
    body: () => ({}),
    status: 409,
  },
  { name: 'messageApi.delete', method: 'delete', path: (c) => `${CH(c)}/messages/${c.mine}`, status: 204 },
  { name: 'messageApi.getReadState', method: 'get', path: (c) => `${CH(c)}/read-state`, fields: READ_STATE },
  {
    name: 'messageApi.updateReadState',
    method: 'put',
    path: (c) => `${CH(c)}/read-state`,
    body: (c) => ({ lastReadMessageId: c.withFile }),
    fields: READ_STATE,
    after: (d, c) => expect(d).toMatchObject({ lastReadMessageId: c.withFile }),
  },
  {
    name: 'voice join (channel)',
    method: 'post',
    path: (c) => `/channels/${c.lounge}/voice/join`,
    fields: GRANT,
    after: (d) => expect(d.token.split('.')).toHaveLength(3),
  },
  { name: 'voice leave (channel)', method: 'post', path: (c) => `/channels/${c.lounge}/voice/leave`, status: 204 },

  // conversations
  { name: 'conversationApi.getAll', method: 'get', path: () => '/conversations', fields: CONVERSATION },
  { name: 'conversationApi.getConversation', method: 'get', path: CV, fields: CONVERSATION },
  {
    name: 'conversationApi.createDirectConversation',
    method: 'post',
    path: (c) => `/conversations/direct/${c.ayla}`,
    fields: CONVERSATION,
    after: (d, c) => expect(d.id).toBe(c.dm),
  },
  {
    name: 'conversationApi.createGroupConversation',
    method: 'post',
    path: () => '/conversations/group',
    body: (c) => ({ memberUserIds: [c.ayla, c.mert], name: 'Crew' }),
    fields: CONVERSATION,
    after: (d, c) => {
      c.group = d.id;
      expect(d.type).toBe('group');
    },
  },
  {
    name: 'conversationApi.addMembers',
    method: 'post',
    path: (c) => `/conversations/${c.group}/members`,
    body: (c) => ({ userIds: [c.selin] }),
    after: (d) => expect(d.members).toHaveLength(4),
  },
  {
    name: 'conversationApi.updateConversation',
    method: 'patch',
    path: (c) => `/conversations/${c.group}`,
    body: () => ({ name: 'Crew 2' }),
    after: (d) => expect(d.name).toBe('Crew 2'),
  },
  {
    name: 'conversationApi.getMessages',
    method: 'get',
    path: (c) => `${CV(c)}/messages`,
    params: () => ({ limit: '10' }),
    fields: ['messages', 'hasMore', 'oldestId'],
    after: (d) => expect(d).toMatchObject({ hasMore: true }),
  },
  {
    name: 'conversationApi.getMessageContext',
    method: 'get',
    path: (c) => `${CV(c)}/messages/${c.aylaDm}/context`,
    params: () => ({ before: '2', after: '2' }),
    after: (d) => expect(d.messages.length).toBeLessThanOrEqual(5),
  },
  {
    name: 'conversationApi.sendMessage',
    method: 'post',
    path: (c) => `${CV(c)}/messages`,
    body: () => ({ content: 'hi there' }),
    fields: [...MESSAGE, 'conversationId'],
    after: (d, c) => {
      c.dmMine = d.id;
    },
  },
  {
    name: 'conversationApi.editMessage',
    method: 'patch',
    path: (c) => `${CV(c)}/messages/${c.dmMine}`,
    body: () => ({ content: 'hi again' }),
    after: (d) => expect(d.editedAt).not.toBeNull(),
  },
  {
    name: 'conversationApi.addReaction',
    method: 'put',
    path: (c) => `${CV(c)}/messages/${c.dmMine}/reactions/me`,
    body: () => ({ unicodeEmoji: '👍' }),
    fields: ['reactions'],
  },
  {
    name: 'conversationApi.getReactionDetails',
    method: 'get',
    path: (c) => `${CV(c)}/messages/${c.dmMine}/reactions/details`,
    params: () => ({ unicodeEmoji: '👍' }),
    after: (d) => expect(d.reactions[0].users).toHaveLength(1),
  },
  {
    name: 'conversationApi.removeReaction',
    method: 'delete',
    path: (c) => `${CV(c)}/messages/${c.dmMine}/reactions/me`,
    body: () => ({ unicodeEmoji: '👍' }),
    after: (d) => expect(d.reactions).toEqual([]),
  },
  { name: 'conversationApi.clearAllReactions', method: 'delete', path: (c) => `${CV(c)}/messages/${c.dmMine}/reactions`, status: 204 },
  {
    name: 'conversationApi.reportMessage',
    method: 'post',
    path: (c) => `${CV(c)}/messages/${c.aylaDm}/report`,
    body: () => ({}),
    status: 204,
  },
  { name: 'conversationApi.deleteMessage', method: 'delete', path: (c) => `${CV(c)}/messages/${c.dmMine}`, status: 204 },
  { name: 'conversationApi.joinVoice', method: 'post', path: (c) => `${CV(c)}/voice/join`, fields: GRANT },
  {
    name: 'conversationApi.getVoiceParticipants',
    method: 'get',
    path: (c) => `${CV(c)}/voice/participants`,
    after: (d, c) => expect(d).toEqual([expect.objectContaining({ userId: c.demo })]),
  },
  { name: 'conversationApi.pingVoice', method: 'post', path: (c) => `${CV(c)}/voice/ping`, status: 204 },
  { name: 'conversationApi.leaveVoice', method: 'post', path: (c) => `${CV(c)}/voice/leave`, status: 204 },

  // friends
  {
    name: 'friendsApi.getOverview',
    method: 'get',
    path: () => '/friends',
    fields: ['friends', 'incomingRequests', 'outgoingRequests', 'blockedUsers', 'blockedByUsers'],
    after: (d, c) => {
      expect(d.friends).toHaveLength(3);
      c.incoming = d.incomingRequests[0].friendshipId;
      c.outgoing = d.outgoingRequests[0].friendshipId;
    },
  },
  {
    name: 'friendsApi.search',
    method: 'get',
    path: () => '/friends/search',
    params: () => ({ q: 'jo' }),
    fields: ['userId', 'username', 'displayName', 'avatarUrl', 'status', 'relationshipState', 'friendshipId'],
  },
  {
    name: 'friendsApi.sendRequest',
    method: 'post',
    path: () => '/friends/requests',
    body: (c) => ({ targetUserId: c.jonas }),
    after: (d, c) => {
      c.toJonas = d.id;
    },
  },
  { name: 'friendsApi.cancelRequest', method: 'delete', path: (c) => `/friends/requests/${c.toJonas}`, status: 204 },
  {
    name: 'friendsApi.acceptRequest',
    method: 'post',
    path: (c) => `/friends/requests/${c.incoming}/accept`,
    after: (d) => expect(d.status).toBe('accepted'),
  },
  { name: 'friendsApi.rejectRequest', as: 'nora', method: 'post', path: (c) => `/friends/requests/${c.outgoing}/reject`, status: 204 },
  { name: 'friendsApi.removeFriend', method: 'delete', path: (c) => `/friends/${c.kerem}`, status: 204 },
  { name: 'friendsApi.blockUser', method: 'post', path: () => '/friends/blocks', body: (c) => ({ targetUserId: c.jonas }) },
  { name: 'friendsApi.unblockUser', method: 'delete', path: (c) => `/friends/blocks/${c.jonas}`, status: 204 },

  // link previews and notifications
  {
    name: 'linkPreviewApi.resolve',
    method: 'post',
    path: () => '/link-previews/resolve',
    body: () => ({ url: 'https://vesmaro.localhost/download' }),
    fields: ['url', 'siteName', 'title', 'description', 'imageUrl'],
  },
  { name: 'notificationApi.getNotifications', method: 'get', path: () => '/notifications', fields: NOTIFICATION },
  {
    name: 'notificationApi.getUnreadCount',
    method: 'get',
    path: () => '/notifications/unread-count',
    after: (d) => expect(d.unreadCount).toBeGreaterThan(0),
  },
  {
    name: 'notificationApi.getChannelTagCounts',
    method: 'get',
    path: () => '/notifications/channel-tag-counts',
    fields: ['channelId', 'count'],
  },
  {
    name: 'notificationApi.markRead',
    method: 'post',
    path: () => '/notifications/read',
    body: () => ({ markAll: true }),
    after: (d) => expect(d.unreadCount).toBe(0),
  },
];

describe('REST catalogue', () => {
  it.each(rows.map((r) => [r.name, r] as const))('%s', async (_name, row) => {
    await row.prepare?.(ctx);
    const res = await clients[row.as ?? 'demo'].request({
      method: row.method,
      url: row.path(ctx),
      data: row.body?.(ctx),
      params: row.params?.(ctx),
    });
    expect(res.status, JSON.stringify(res.data)).toBe(row.status ?? 200);
    if (row.fields) {
      const item = Array.isArray(res.data) ? res.data[0] : res.data;
      expect(item, 'answer is empty').toBeTruthy();
      expect(Object.keys(item)).toEqual(expect.arrayContaining(row.fields));
    }
    await row.after?.(res.data, ctx);
  });
});
