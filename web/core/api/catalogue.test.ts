import { describe, expect, it } from 'vitest';
import { storeTokens, useServiceHarness } from '../testing/harness';
import { tokenExpiringIn } from '../testing/httpServer';
import { authApi } from './modules/auth';
import { conversationApi } from './modules/conversations';
import { friendsApi } from './modules/friends';
import { inviteApi } from './modules/invites';
import { legalApi } from './modules/legal';
import { linkPreviewApi } from './modules/linkPreview';
import { messageApi } from './modules/messages';
import { notificationApi } from './modules/notifications';
import { serverApi } from './modules/servers';
import { userApi } from './modules/users';

const harness = useServiceHarness();

interface Row {
  name: string;
  call: () => Promise<unknown>;
  /** "METHOD /path" relative to the REST base. */
  request: string;
  body?: unknown;
  query?: Record<string, string>;
}

const file = { fileName: 'a.png', contentType: 'image/png', size: 12 };
const fileBody = { fileName: 'a.png', contentType: 'image/png', size: 12 };
const unicode = { unicodeEmoji: '👍' };
const custom = { customEmojiId: 'e1' };
const preview = { url: 'https://example.test', title: 'Example' };

const rows: Row[] = [
  // authentication and legal
  {
    name: 'authApi.register trims and keeps the display name',
    call: () =>
      authApi.register({
        username: 'ada',
        displayName: '  Ada L ',
        email: 'ada@example.test',
        password: 'pw',
        acceptedLegalDocuments: [{ slug: 'terms', version: '3' }],
      }),
    request: 'POST /auth/register',
    body: {
      username: 'ada',
      displayName: 'Ada L',
      email: 'ada@example.test',
      password: 'pw',
      acceptedLegalDocuments: [{ slug: 'terms', version: '3' }],
    },
  },
  {
    name: 'authApi.register omits an empty display name',
    call: () => authApi.register({ username: 'ada', displayName: '   ', email: 'e@x.test', password: 'pw', acceptedLegalDocuments: [] }),
    request: 'POST /auth/register',
    body: { username: 'ada', email: 'e@x.test', password: 'pw', acceptedLegalDocuments: [] },
  },
  {
    name: 'authApi.login',
    call: () => authApi.login('ada', 'pw'),
    request: 'POST /auth/login',
    body: { identifier: 'ada', password: 'pw' },
  },
  {
    name: 'authApi.exchangeHandoff',
    call: () => authApi.exchangeHandoff('h1'),
    request: 'POST /auth/handoff/exchange',
    body: { code: 'h1' },
  },
  { name: 'authApi.refresh', call: () => authApi.refresh('r1'), request: 'POST /auth/refresh', body: { token: 'r1' } },
  { name: 'legalApi.getCatalog', call: () => legalApi.getCatalog(), request: 'GET /legal/catalog' },

  // servers
  { name: 'serverApi.getAll', call: () => serverApi.getAll(), request: 'GET /servers' },
  { name: 'serverApi.getServer', call: () => serverApi.getServer('s1'), request: 'GET /servers/s1' },
  { name: 'serverApi.create', call: () => serverApi.create('Guild'), request: 'POST /servers', body: { name: 'Guild' } },
  { name: 'serverApi.update', call: () => serverApi.update('s1', 'New'), request: 'PATCH /servers/s1', body: { name: 'New' } },
  { name: 'serverApi.delete', call: () => serverApi.delete('s1'), request: 'DELETE /servers/s1' },
  { name: 'serverApi.leave', call: () => serverApi.leave('s1'), request: 'DELETE /servers/s1/membership' },
  {
    name: 'serverApi.createIconUploadSession',
    call: () => serverApi.createIconUploadSession('s1', file),
    request: 'POST /servers/s1/icon/upload-session',
    body: fileBody,
  },
  {
    name: 'serverApi.finalizeIconUpload',
    call: () => serverApi.finalizeIconUpload('s1', 'k1'),
    request: 'POST /servers/s1/icon/complete',
    body: { objectKey: 'k1' },
  },
  { name: 'serverApi.deleteIcon', call: () => serverApi.deleteIcon('s1'), request: 'DELETE /servers/s1/icon' },
  {
    name: 'serverApi.createBackgroundUploadSession',
    call: () => serverApi.createBackgroundUploadSession('s1', file),
    request: 'POST /servers/s1/background/upload-session',
    body: fileBody,
  },
  {
    name: 'serverApi.finalizeBackgroundUpload',
    call: () => serverApi.finalizeBackgroundUpload('s1', 'k2'),
    request: 'POST /servers/s1/background/complete',
    body: { objectKey: 'k2' },
  },
  { name: 'serverApi.deleteBackground', call: () => serverApi.deleteBackground('s1'), request: 'DELETE /servers/s1/background' },
  { name: 'serverApi.getChannels', call: () => serverApi.getChannels('s1'), request: 'GET /servers/s1/channels' },
  {
    name: 'serverApi.getChannelCategories',
    call: () => serverApi.getChannelCategories('s1'),
    request: 'GET /servers/s1/channels/categories',
  },
  {
    name: 'serverApi.createChannel',
    call: () => serverApi.createChannel('s1', { name: 'talk', topic: null, type: 'voice', categoryId: 'cat1' }),
    request: 'POST /servers/s1/channels',
    body: { name: 'talk', topic: null, type: 'voice', categoryId: 'cat1' },
  },
  {
    name: 'serverApi.updateChannel',
    call: () => serverApi.updateChannel('s1', 'c1', { name: 'n', topic: 't' }),
    request: 'PATCH /servers/s1/channels/c1',
    body: { name: 'n', topic: 't' },
  },
  { name: 'serverApi.deleteChannel', call: () => serverApi.deleteChannel('s1', 'c1'), request: 'DELETE /servers/s1/channels/c1' },
  {
    name: 'serverApi.createCategory',
    call: () => serverApi.createCategory('s1', 'Cat'),
    request: 'POST /servers/s1/channels/categories',
    body: { name: 'Cat' },
  },
  {
    name: 'serverApi.updateCategory',
    call: () => serverApi.updateCategory('s1', 'cat1', 'Cat2'),
    request: 'PATCH /servers/s1/channels/categories/cat1',
    body: { name: 'Cat2' },
  },
  {
    name: 'serverApi.deleteCategory',
    call: () => serverApi.deleteCategory('s1', 'cat1'),
    request: 'DELETE /servers/s1/channels/categories/cat1',
  },
  {
    name: 'serverApi.reorderChannelLayout',
    call: () =>
      serverApi.reorderChannelLayout('s1', {
        categories: [{ id: 'cat1', position: 0 }],
        channels: [{ id: 'c1', categoryId: null, position: 1 }],
      }),
    request: 'PUT /servers/s1/channels/layout',
    body: { categories: [{ id: 'cat1', position: 0 }], channels: [{ id: 'c1', categoryId: null, position: 1 }] },
  },
  {
    name: 'serverApi.getChannelPermissions',
    call: () => serverApi.getChannelPermissions('s1', 'c1'),
    request: 'GET /servers/s1/channels/c1/permissions',
  },
  {
    name: 'serverApi.replaceChannelPermissions',
    call: () => serverApi.replaceChannelPermissions('s1', 'c1', [{ roleId: 'r1', allow: ['SendMessages'], deny: [] }]),
    request: 'PUT /servers/s1/channels/c1/permissions',
    body: { overrides: [{ roleId: 'r1', allow: ['SendMessages'], deny: [] }] },
  },
  {
    name: 'serverApi.getCategoryPermissions',
    call: () => serverApi.getCategoryPermissions('s1', 'cat1'),
    request: 'GET /servers/s1/categories/cat1/permissions',
  },
  {
    name: 'serverApi.replaceCategoryPermissions',
    call: () => serverApi.replaceCategoryPermissions('s1', 'cat1', []),
    request: 'PUT /servers/s1/categories/cat1/permissions',
    body: { overrides: [] },
  },
  { name: 'serverApi.getMembers', call: () => serverApi.getMembers('s1'), request: 'GET /servers/s1/members' },
  {
    name: 'serverApi.getMemberDirectoryPage without a cursor',
    call: () => serverApi.getMemberDirectoryPage('s1'),
    request: 'GET /servers/s1/members/directory',
    query: { limit: '120' },
  },
  {
    name: 'serverApi.getMemberDirectoryPage continuing',
    call: () => serverApi.getMemberDirectoryPage('s1', { cursor: 'cur2', limit: 50 }),
    request: 'GET /servers/s1/members/directory',
    query: { limit: '50', cursor: 'cur2' },
  },
  { name: 'serverApi.kickMember', call: () => serverApi.kickMember('s1', 'u2'), request: 'DELETE /servers/s1/members/u2' },
  {
    name: 'serverApi.updateMemberRoles',
    call: () => serverApi.updateMemberRoles('s1', 'u2', ['r1', 'r2']),
    request: 'PUT /servers/s1/members/u2/roles',
    body: { roleIds: ['r1', 'r2'] },
  },
  {
    name: 'serverApi.updateMemberMute',
    call: () => serverApi.updateMemberMute('s1', 'u2', true),
    request: 'PUT /servers/s1/members/u2/mute',
    body: { isMuted: true },
  },
  {
    name: 'serverApi.applyMemberTimeout by duration',
    call: () => serverApi.applyMemberTimeout('s1', 'u2', { durationMinutes: 60 }),
    request: 'PUT /servers/s1/members/u2/timeout',
    body: { durationMinutes: 60, untilUtc: null, reason: null },
  },
  {
    name: 'serverApi.applyMemberTimeout until a time',
    call: () => serverApi.applyMemberTimeout('s1', 'u2', { untilUtc: '2030-01-01T00:00:00.000Z', reason: 'spam' }),
    request: 'PUT /servers/s1/members/u2/timeout',
    body: { durationMinutes: null, untilUtc: '2030-01-01T00:00:00.000Z', reason: 'spam' },
  },
  {
    name: 'serverApi.clearMemberTimeout',
    call: () => serverApi.clearMemberTimeout('s1', 'u2'),
    request: 'DELETE /servers/s1/members/u2/timeout',
  },
  {
    name: 'serverApi.applyMemberBan',
    call: () => serverApi.applyMemberBan('s1', 'u2'),
    request: 'PUT /servers/s1/members/u2/ban',
    body: { reason: null, isActive: true },
  },
  { name: 'serverApi.clearMemberBan', call: () => serverApi.clearMemberBan('s1', 'u2'), request: 'DELETE /servers/s1/members/u2/ban' },
  {
    name: 'serverApi.moveMemberVoiceChannel',
    call: () => serverApi.moveMemberVoiceChannel('s1', 'u2', 'v2'),
    request: 'PUT /servers/s1/members/u2/voice-channel',
    body: { channelId: 'v2' },
  },
  {
    name: 'serverApi.updateOwnMentionPreference',
    call: () => serverApi.updateOwnMentionPreference('s1', false),
    request: 'PUT /servers/s1/membership/mentions',
    body: { mentionsEnabled: false },
  },
  { name: 'serverApi.getBans', call: () => serverApi.getBans('s1'), request: 'GET /servers/s1/bans' },
  { name: 'serverApi.getModerationLogs', call: () => serverApi.getModerationLogs('s1'), request: 'GET /servers/s1/moderation/logs' },
  { name: 'serverApi.getRoles', call: () => serverApi.getRoles('s1'), request: 'GET /servers/s1/roles' },
  { name: 'serverApi.createRole without a body', call: () => serverApi.createRole('s1'), request: 'POST /servers/s1/roles', body: {} },
  {
    name: 'serverApi.updateRole',
    call: () =>
      serverApi.updateRole('s1', 'r1', {
        name: 'Mod',
        colorHex: '#ff0000',
        permissions: ['KickMembers'],
        displaySeparately: true,
        mentionable: false,
      }),
    request: 'PATCH /servers/s1/roles/r1',
    body: { name: 'Mod', colorHex: '#ff0000', permissions: ['KickMembers'], displaySeparately: true, mentionable: false },
  },
  { name: 'serverApi.deleteRole', call: () => serverApi.deleteRole('s1', 'r1'), request: 'DELETE /servers/s1/roles/r1' },
  {
    name: 'serverApi.reorderRoles',
    call: () => serverApi.reorderRoles('s1', ['r2', 'r1']),
    request: 'PUT /servers/s1/roles/order',
    body: { roleIds: ['r2', 'r1'] },
  },
  { name: 'serverApi.getCommands', call: () => serverApi.getCommands('s1'), request: 'GET /servers/s1/commands' },
  { name: 'serverApi.getEmojis', call: () => serverApi.getEmojis('s1'), request: 'GET /servers/s1/emojis' },
  {
    name: 'serverApi.createEmojiUploadSession',
    call: () => serverApi.createEmojiUploadSession('s1', file),
    request: 'POST /servers/s1/emojis/upload-session',
    body: fileBody,
  },
  {
    name: 'serverApi.createEmoji',
    call: () => serverApi.createEmoji('s1', { name: 'party', objectKey: 'k3', isAnimated: true }),
    request: 'POST /servers/s1/emojis',
    body: { name: 'party', objectKey: 'k3', isAnimated: true },
  },
  {
    name: 'serverApi.updateEmoji',
    call: () => serverApi.updateEmoji('s1', 'e1', 'wave'),
    request: 'PATCH /servers/s1/emojis/e1',
    body: { name: 'wave' },
  },
  { name: 'serverApi.deleteEmoji', call: () => serverApi.deleteEmoji('s1', 'e1'), request: 'DELETE /servers/s1/emojis/e1' },
  { name: 'serverApi.getChannelReadStates', call: () => serverApi.getChannelReadStates('s1'), request: 'GET /servers/s1/read-states' },
  { name: 'serverApi.getVoiceState', call: () => serverApi.getVoiceState('s1'), request: 'GET /servers/s1/voice-state' },
  {
    name: 'serverApi.createInvite without a body',
    call: () => serverApi.createInvite('s1'),
    request: 'POST /servers/s1/invites',
    body: {},
  },
  {
    name: 'serverApi.createInvite unlimited',
    call: () => serverApi.createInvite('s1', { expiresInHours: null, isUnlimited: true }),
    request: 'POST /servers/s1/invites',
    body: { expiresInHours: null, isUnlimited: true },
  },
  { name: 'serverApi.getInvites', call: () => serverApi.getInvites('s1'), request: 'GET /servers/s1/invites' },
  { name: 'serverApi.deleteInvite', call: () => serverApi.deleteInvite('s1', 'i1'), request: 'DELETE /servers/s1/invites/i1' },
  {
    name: 'serverApi.sendDirectInvite',
    call: () => serverApi.sendDirectInvite('s1', 'u3'),
    request: 'POST /servers/s1/invites/direct-messages',
    body: { targetUserId: 'u3' },
  },

  // invites by code
  { name: 'inviteApi.get', call: () => inviteApi.get('AbC123'), request: 'GET /invites/AbC123' },
  { name: 'inviteApi.join', call: () => inviteApi.join('AbC123'), request: 'POST /invites/AbC123/join' },

  // users
  { name: 'userApi.getMe', call: () => userApi.getMe(), request: 'GET /users/me' },
  { name: 'userApi.updateMe', call: () => userApi.updateMe({ status: 'dnd' }), request: 'PATCH /users/me', body: { status: 'dnd' } },
  {
    name: 'userApi.createAvatarUploadSession',
    call: () => userApi.createAvatarUploadSession(file),
    request: 'POST /users/me/avatar/upload-session',
    body: fileBody,
  },
  {
    name: 'userApi.finalizeAvatarUpload',
    call: () => userApi.finalizeAvatarUpload('k4'),
    request: 'POST /users/me/avatar/complete',
    body: { objectKey: 'k4' },
  },
  { name: 'userApi.deleteAvatar', call: () => userApi.deleteAvatar(), request: 'DELETE /users/me/avatar' },
  { name: 'userApi.getEmojis', call: () => userApi.getEmojis(), request: 'GET /users/me/emojis' },
  { name: 'userApi.getProfileSummary', call: () => userApi.getProfileSummary('u2'), request: 'GET /users/u2/profile' },
  { name: 'userApi.getNote', call: () => userApi.getNote('u2'), request: 'GET /users/u2/note' },
  {
    name: 'userApi.saveNote trims',
    call: () => userApi.saveNote('u2', '  likes cats \n'),
    request: 'PUT /users/u2/note',
    body: { content: 'likes cats' },
  },

  // friends
  { name: 'friendsApi.getOverview', call: () => friendsApi.getOverview(), request: 'GET /friends' },
  { name: 'friendsApi.search', call: () => friendsApi.search('ad'), request: 'GET /friends/search', query: { q: 'ad' } },
  {
    name: 'friendsApi.sendRequest',
    call: () => friendsApi.sendRequest('u2'),
    request: 'POST /friends/requests',
    body: { targetUserId: 'u2' },
  },
  { name: 'friendsApi.acceptRequest', call: () => friendsApi.acceptRequest('f1'), request: 'POST /friends/requests/f1/accept' },
  { name: 'friendsApi.rejectRequest', call: () => friendsApi.rejectRequest('f1'), request: 'POST /friends/requests/f1/reject' },
  { name: 'friendsApi.cancelRequest', call: () => friendsApi.cancelRequest('f1'), request: 'DELETE /friends/requests/f1' },
  { name: 'friendsApi.removeFriend', call: () => friendsApi.removeFriend('u2'), request: 'DELETE /friends/u2' },
  { name: 'friendsApi.blockUser', call: () => friendsApi.blockUser('u2'), request: 'POST /friends/blocks', body: { targetUserId: 'u2' } },
  { name: 'friendsApi.unblockUser', call: () => friendsApi.unblockUser('u2'), request: 'DELETE /friends/blocks/u2' },

  // conversations
  { name: 'conversationApi.getAll', call: () => conversationApi.getAll(), request: 'GET /conversations' },
  { name: 'conversationApi.getConversation', call: () => conversationApi.getConversation('d1'), request: 'GET /conversations/d1' },
  {
    name: 'conversationApi.createDirectConversation',
    call: () => conversationApi.createDirectConversation('u2'),
    request: 'POST /conversations/direct/u2',
  },
  {
    name: 'conversationApi.createGroupConversation without a name',
    call: () => conversationApi.createGroupConversation(['u2', 'u3']),
    request: 'POST /conversations/group',
    body: { memberUserIds: ['u2', 'u3'] },
  },
  {
    name: 'conversationApi.createGroupConversation named',
    call: () => conversationApi.createGroupConversation(['u2'], 'Trip'),
    request: 'POST /conversations/group',
    body: { memberUserIds: ['u2'], name: 'Trip' },
  },
  {
    name: 'conversationApi.addMembers',
    call: () => conversationApi.addMembers('d1', ['u4']),
    request: 'POST /conversations/d1/members',
    body: { userIds: ['u4'] },
  },
  {
    name: 'conversationApi.updateConversation',
    call: () => conversationApi.updateConversation('d1', 'Trip'),
    request: 'PATCH /conversations/d1',
    body: { name: 'Trip' },
  },
  {
    name: 'conversationApi.getMessages first page',
    call: () => conversationApi.getMessages('d1'),
    request: 'GET /conversations/d1/messages',
    query: { limit: '50' },
  },
  {
    name: 'conversationApi.getMessages paging back',
    call: () => conversationApi.getMessages('d1', 'm9'),
    request: 'GET /conversations/d1/messages',
    query: { before: 'm9', limit: '50' },
  },
  {
    name: 'conversationApi.getMessageContext',
    call: () => conversationApi.getMessageContext('d1', 'm5'),
    request: 'GET /conversations/d1/messages/m5/context',
    query: { before: '25', after: '25' },
  },
  {
    name: 'conversationApi.sendMessage with a preview',
    call: () => conversationApi.sendMessage('d1', { content: 'hi https://example.test', linkPreview: preview }),
    request: 'POST /conversations/d1/messages',
    body: { content: 'hi https://example.test', linkPreview: preview },
  },
  {
    name: 'conversationApi.sendMessage with the preview dismissed',
    call: () => conversationApi.sendMessage('d1', { content: 'x', linkPreview: null, suppressLinkPreview: true }),
    request: 'POST /conversations/d1/messages',
    body: { content: 'x', suppressLinkPreview: true },
  },
  {
    name: 'conversationApi.editMessage',
    call: () => conversationApi.editMessage('d1', 'm5', 'fixed'),
    request: 'PATCH /conversations/d1/messages/m5',
    body: { content: 'fixed' },
  },
  {
    name: 'conversationApi.deleteMessage',
    call: () => conversationApi.deleteMessage('d1', 'm5'),
    request: 'DELETE /conversations/d1/messages/m5',
  },
  {
    name: 'conversationApi.reportMessage without a reason',
    call: () => conversationApi.reportMessage('d1', 'm5'),
    request: 'POST /conversations/d1/messages/m5/report',
    body: {},
  },
  {
    name: 'conversationApi.clearAllReactions',
    call: () => conversationApi.clearAllReactions('d1', 'm5'),
    request: 'DELETE /conversations/d1/messages/m5/reactions',
  },
  {
    name: 'conversationApi.getReactionDetails',
    call: () => conversationApi.getReactionDetails('d1', 'm5', custom),
    request: 'GET /conversations/d1/messages/m5/reactions/details',
    query: { customEmojiId: 'e1' },
  },
  {
    name: 'conversationApi.addReaction',
    call: () => conversationApi.addReaction('d1', 'm5', unicode),
    request: 'PUT /conversations/d1/messages/m5/reactions/me',
    body: unicode,
  },
  {
    name: 'conversationApi.removeReaction',
    call: () => conversationApi.removeReaction('d1', 'm5', unicode),
    request: 'DELETE /conversations/d1/messages/m5/reactions/me',
    body: unicode,
  },
  { name: 'conversationApi.joinVoice', call: () => conversationApi.joinVoice('d1'), request: 'POST /conversations/d1/voice/join' },
  { name: 'conversationApi.leaveVoice', call: () => conversationApi.leaveVoice('d1'), request: 'POST /conversations/d1/voice/leave' },
  {
    name: 'conversationApi.getVoiceParticipants',
    call: () => conversationApi.getVoiceParticipants('d1'),
    request: 'GET /conversations/d1/voice/participants',
  },
  { name: 'conversationApi.pingVoice', call: () => conversationApi.pingVoice('d1'), request: 'POST /conversations/d1/voice/ping' },

  // channel messages
  {
    name: 'messageApi.getMessages first page',
    call: () => messageApi.getMessages('c1'),
    request: 'GET /channels/c1/messages',
    query: { limit: '50' },
  },
  {
    name: 'messageApi.getMessages paging back',
    call: () => messageApi.getMessages('c1', 'm1'),
    request: 'GET /channels/c1/messages',
    query: { before: 'm1', limit: '50' },
  },
  {
    name: 'messageApi.getMessageContext',
    call: () => messageApi.getMessageContext('c1', 'm2'),
    request: 'GET /channels/c1/messages/m2/context',
    query: { before: '25', after: '25' },
  },
  {
    name: 'messageApi.send a plain message',
    call: () => messageApi.send('c1', { content: 'hello' }),
    request: 'POST /channels/c1/messages',
    body: { content: 'hello', replyToMessageId: null, attachments: [] },
  },
  {
    name: 'messageApi.send a reply with an attachment',
    call: () =>
      messageApi.send('c1', {
        content: '',
        replyToMessageId: 'm1',
        attachments: [{ objectKey: 'k5', fileName: 'a.png' }],
        suppressLinkPreview: true,
      }),
    request: 'POST /channels/c1/messages',
    body: { content: '', replyToMessageId: 'm1', attachments: [{ objectKey: 'k5', fileName: 'a.png' }], suppressLinkPreview: true },
  },
  {
    name: 'messageApi.executeCommand',
    call: () => messageApi.executeCommand('c1', 'cmd1', '/roll 2d6'),
    request: 'POST /channels/c1/interactions/commands',
    body: { commandId: 'cmd1', rawInput: '/roll 2d6' },
  },
  {
    name: 'messageApi.createAttachmentUploadSession',
    call: () => messageApi.createAttachmentUploadSession('c1', file),
    request: 'POST /channels/c1/messages/attachments/upload-session',
    body: fileBody,
  },
  {
    name: 'messageApi.getAttachmentAccessUrl',
    call: () => messageApi.getAttachmentAccessUrl('c1', 'm1', 'a1'),
    request: 'GET /channels/c1/messages/m1/attachments/a1/access-url',
  },
  {
    name: 'messageApi.edit asking to drop the preview',
    call: () => messageApi.edit('c1', 'm1', 'new', true),
    request: 'PATCH /channels/c1/messages/m1',
    body: { content: 'new', suppressLinkPreview: true },
  },
  { name: 'messageApi.delete', call: () => messageApi.delete('c1', 'm1'), request: 'DELETE /channels/c1/messages/m1' },
  {
    name: 'messageApi.report with a reason',
    call: () => messageApi.report('c1', 'm1', 'spam'),
    request: 'POST /channels/c1/messages/m1/report',
    body: { reason: 'spam' },
  },
  { name: 'messageApi.pin', call: () => messageApi.pin('c1', 'm1'), request: 'PUT /channels/c1/messages/m1/pin' },
  { name: 'messageApi.unpin', call: () => messageApi.unpin('c1', 'm1'), request: 'DELETE /channels/c1/messages/m1/pin' },
  { name: 'messageApi.getPins', call: () => messageApi.getPins('c1'), request: 'GET /channels/c1/pins' },
  {
    name: 'messageApi.search omits an empty author',
    call: () => messageApi.search('c1', { q: 'deploy', authorId: '' }),
    request: 'GET /channels/c1/messages/search',
    query: { q: 'deploy' },
  },
  {
    name: 'messageApi.search with every filter',
    call: () => messageApi.search('c1', { q: 'deploy', authorId: 'u2', beforeMessageId: 'm7', limit: 20 }),
    request: 'GET /channels/c1/messages/search',
    query: { q: 'deploy', authorId: 'u2', beforeMessageId: 'm7', limit: '20' },
  },
  {
    name: 'messageApi.clearAllReactions',
    call: () => messageApi.clearAllReactions('c1', 'm1'),
    request: 'DELETE /channels/c1/messages/m1/reactions',
  },
  {
    name: 'messageApi.getReactionDetails',
    call: () => messageApi.getReactionDetails('c1', 'm1', unicode),
    request: 'GET /channels/c1/messages/m1/reactions/details',
    query: unicode,
  },
  {
    name: 'messageApi.addReaction',
    call: () => messageApi.addReaction('c1', 'm1', custom),
    request: 'PUT /channels/c1/messages/m1/reactions/me',
    body: custom,
  },
  {
    name: 'messageApi.removeReaction',
    call: () => messageApi.removeReaction('c1', 'm1', custom),
    request: 'DELETE /channels/c1/messages/m1/reactions/me',
    body: custom,
  },
  {
    name: 'messageApi.removeUserReaction',
    call: () => messageApi.removeUserReaction('c1', 'm1', 'u2', unicode),
    request: 'DELETE /channels/c1/messages/m1/reactions/users/u2',
    body: unicode,
  },
  { name: 'messageApi.getReadState', call: () => messageApi.getReadState('c1'), request: 'GET /channels/c1/read-state' },
  {
    name: 'messageApi.updateReadState',
    call: () => messageApi.updateReadState('c1', 'm9'),
    request: 'PUT /channels/c1/read-state',
    body: { lastReadMessageId: 'm9' },
  },

  // link previews and notifications
  {
    name: 'linkPreviewApi.resolve',
    call: () => linkPreviewApi.resolve('https://example.test/a'),
    request: 'POST /link-previews/resolve',
    body: { url: 'https://example.test/a' },
  },
  { name: 'notificationApi.getNotifications', call: () => notificationApi.getNotifications(), request: 'GET /notifications' },
  { name: 'notificationApi.getUnreadCount', call: () => notificationApi.getUnreadCount(), request: 'GET /notifications/unread-count' },
  {
    name: 'notificationApi.getChannelTagCounts',
    call: () => notificationApi.getChannelTagCounts(),
    request: 'GET /notifications/channel-tag-counts',
  },
  {
    name: 'notificationApi.markAsRead',
    call: () => notificationApi.markAsRead('n1'),
    request: 'POST /notifications/read',
    body: { notificationIds: ['n1'] },
  },
  {
    name: 'notificationApi.markChannelAsRead',
    call: () => notificationApi.markChannelAsRead('c1'),
    request: 'POST /notifications/read',
    body: { channelId: 'c1' },
  },
  {
    name: 'notificationApi.markConversationAsRead',
    call: () => notificationApi.markConversationAsRead('d1'),
    request: 'POST /notifications/read',
    body: { conversationId: 'd1' },
  },
  {
    name: 'notificationApi.markAllAsRead',
    call: () => notificationApi.markAllAsRead(),
    request: 'POST /notifications/read',
    body: { markAll: true },
  },
];

const modules = {
  authApi,
  legalApi,
  serverApi,
  inviteApi,
  userApi,
  friendsApi,
  conversationApi,
  messageApi,
  linkPreviewApi,
  notificationApi,
};

describe('the catalogue as the service receives it', () => {
  it('sends every operation with its method, path, body, query and bearer token', async () => {
    const token = tokenExpiringIn(3600);
    const received: unknown[] = [];
    const expected: unknown[] = [];
    for (const { name, call, request, body = null, query = {} } of rows) {
      harness.server.reset();
      storeTokens(token, 'refresh-1');
      await call();
      const [method, path] = request.split(' ');
      received.push({ name, requests: harness.server.requests.map(({ rawUrl: _raw, ...rest }) => rest) });
      expected.push({ name, requests: [{ method, path: `/api${path}`, query, body, authorization: `Bearer ${token}` }] });
    }
    expect(received).toEqual(expected);
  }, 60_000);

  it('covers every operation of the ten modules', () => {
    const operations = Object.entries(modules).flatMap(([module, ops]) => Object.keys(ops).map((op) => `${module}.${op}`));
    const tested = new Set(rows.map((row) => row.name.split(' ')[0]));
    // getCenter and markRead are exercised through the operations built on them
    expect(operations.filter((op) => !tested.has(op))).toEqual(['notificationApi.getCenter', 'notificationApi.markRead']);
  });

  it('keeps an identifier with path characters inside its own segment', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    await inviteApi.get('../servers?x=1');
    expect(harness.server.requests[0].rawUrl).toBe('/api/invites/..%2Fservers%3Fx%3D1');
  });
});

describe('tolerant answers', () => {
  it.each([
    { answer: [{ id: 'm1' }], pins: [{ id: 'm1' }] },
    { answer: { messages: [{ id: 'm2' }] }, pins: [{ id: 'm2' }] },
    { answer: { items: [{ id: 'm3' }] }, pins: [{ id: 'm3' }] },
    { answer: { pinned: [{ id: 'm4' }] }, pins: [] },
  ])('pins answered as $answer', async ({ answer, pins }) => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler(() => ({ body: answer }));
    await expect(messageApi.getPins('c1')).resolves.toEqual(pins);
  });

  it.each([
    {
      name: 'a message',
      status: 200,
      body: { id: 'm1', pinnedAt: '2026-01-01T00:00:00Z' },
      result: { id: 'm1', pinnedAt: '2026-01-01T00:00:00Z' },
    },
    { name: 'no content', status: 204, body: undefined, result: undefined },
  ])('pin answered with $name', async ({ status, body, result }) => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler(() => ({ status, body }));
    await expect(messageApi.pin('c1', 'm1')).resolves.toEqual(result);
  });

  it('reads the notification center in parallel and normalises each part', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler((r) => {
      if (r.path.endsWith('/unread-count')) return { body: { unreadCount: 'three' } };
      if (r.path.endsWith('/channel-tag-counts'))
        return {
          body: [
            { channelId: 'c1', count: 2 },
            { channelId: 'c2', count: 0 },
          ],
        };
      return { body: { notifications: [{ id: 'n1', type: 'reply_received', isRead: false, createdAt: '2026-01-01T00:00:00Z' }] } };
    });

    const center = await notificationApi.getCenter();

    expect(center.unreadCount).toBe(0);
    expect(center.channelTagCounts).toEqual({ c1: 2 });
    expect(center.notifications).toMatchObject([{ id: 'n1', type: 'reply', rawType: 'reply_received', actorId: null }]);
  });

  it('fails the whole center when one of its requests fails', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler((r) => (r.path.endsWith('/unread-count') ? { status: 500, body: {} } : { body: [] }));
    await expect(notificationApi.getCenter()).rejects.toMatchObject({ response: { status: 500 } });
  });
});
