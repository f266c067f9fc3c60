import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AxiosInstance } from 'axios';
import { startTestService, world, type TestService } from './helpers.ts';

/** The main refusals: who may not do what, with the error code the client maps to a message. */
let svc: TestService;
const ids: Record<string, string> = {};
const as: Record<string, AxiosInstance> = {};

beforeAll(async () => {
  svc = await startTestService('demo');
  const w = await world(svc);
  for (const u of w.users) ids[u.username] = u.id;
  for (const name of ['demo', 'ayla', 'kerem', 'nora', 'selin']) as[name] = svc.client((await svc.signIn(name)).accessToken);
  const deep = w.servers.find((s) => s.name === 'Deep Circuit')!;
  const owls = w.servers.find((s) => s.name === 'Night Owls')!;
  Object.assign(ids, {
    deep: deep.id,
    owls: owls.id,
    general: deep.channels.find((c) => c.name === 'general')!.id,
    announcements: deep.channels.find((c) => c.name === 'announcements')!.id,
    moderators: deep.channels.find((c) => c.name === 'moderators')!.id,
    lounge: deep.channels.find((c) => c.name === 'Lounge')!.id,
    dm: w.conversations.find((c) => c.type === 'direct' && c.memberIds.includes(ids.ayla))!.id,
  });
  const page = await as.demo.get(`/channels/${ids.general}/messages`);
  ids.demoMessage = page.data.messages.find((m: any) => m.authorId === ids.demo).id;
  ids.aylaMessage = page.data.messages.find((m: any) => m.authorId === ids.ayla).id;
  // Limited invite already used up, one expired; selin is timed out, kerem text-muted, nora blocks demo.
  ids.usedUp = (await as.demo.post(`/servers/${ids.deep}/invites`, { expiresInHours: 24, maxUses: 1 })).data.code;
  for (const name of ['outsider1', 'outsider2'])
    as[name] = svc.client((await svc.control.post('/users', { username: name })).data.accessToken);
  await as.outsider1.post(`/invites/${ids.usedUp}/join`);
  await as.demo.put(`/servers/${ids.deep}/members/${ids.selin}/timeout`, { durationMinutes: 30, untilUtc: null, reason: null });
  await as.demo.put(`/servers/${ids.deep}/members/${ids.kerem}/text-mute`, { isTextMuted: true });
  await as.nora.post('/friends/blocks', { targetUserId: ids.demo });
  // A direct message demo wrote to selin before selin blocked demo.
  const selinDm = (await as.demo.post(`/conversations/direct/${ids.selin}`)).data.id;
  ids.selinDm = selinDm;
  ids.selinDmMessage = (await as.demo.post(`/conversations/${selinDm}/messages`, { content: 'before the block' })).data.id;
  await as.selin.post('/friends/blocks', { targetUserId: ids.demo });
  // jonas sits in Lounge (demo world); Gaming is closed to plain members and Backstage is hidden from everyone but the owner.
  ids.gaming = deep.channels.find((c) => c.name === 'Gaming')!.id;
  await as.demo.put(`/servers/${ids.deep}/channels/${ids.gaming}/permissions`, {
    overrides: [{ targetType: 'Everyone', allowPermissions: [], denyPermissions: ['Connect'] }],
  });
  ids.backstage = (await as.demo.post(`/servers/${ids.deep}/channels`, { name: 'Backstage', type: 'voice' })).data.id;
  await as.demo.put(`/servers/${ids.deep}/channels/${ids.backstage}/permissions`, {
    overrides: [{ targetType: 'Everyone', allowPermissions: [], denyPermissions: ['ViewChannel'] }],
  });
  as.mert = svc.client((await svc.signIn('mert')).accessToken);
});
afterAll(() => svc.close());

const cases: [string, () => Promise<{ status: number; data: any }>, number, string][] = [
  ['non-member reads a server', () => as.selin.get(`/servers/${ids.owls}`), 404, 'moderation.server_not_found'],
  [
    'member without the right renames the server',
    () => as.kerem.patch(`/servers/${ids.deep}`, { name: 'x' }),
    403,
    'messages.operation_forbidden',
  ],
  ['empty server name', () => as.demo.post('/servers', { name: '   ' }), 400, 'moderation.server_name_required'],
  ['owner leaves own server', () => as.demo.delete(`/servers/${ids.deep}/membership`), 400, 'moderation.owner_cannot_leave'],
  [
    'moderator kicks the owner',
    () => svc.signIn('mert').then((s) => svc.client(s.accessToken).delete(`/servers/${ids.deep}/members/${ids.demo}`)),
    403,
    'messages.operation_forbidden',
  ],
  [
    'admin kicks a higher-ranked admin peer',
    () => as.ayla.delete(`/servers/${ids.deep}/members/${ids.ayla}`),
    403,
    'messages.operation_forbidden',
  ],
  ['hidden channel for a plain member', () => as.kerem.get(`/channels/${ids.moderators}/messages`), 404, 'messages.channel_not_found'],
  [
    'writing in a read-only channel',
    () => as.kerem.post(`/channels/${ids.announcements}/messages`, { content: 'hi' }),
    403,
    'messages.operation_forbidden',
  ],
  ['writing while text-muted', () => as.kerem.post(`/channels/${ids.general}/messages`, { content: 'hi' }), 403, 'messages.send_blocked'],
  ['writing while timed out', () => as.selin.post(`/channels/${ids.general}/messages`, { content: 'hi' }), 403, 'messages.send_blocked'],
  ['voice while timed out', () => as.selin.post(`/channels/${ids.lounge}/voice/join`), 403, 'voice.join_blocked_by_timeout'],
  ['voice join of a text channel', () => as.demo.post(`/channels/${ids.general}/voice/join`), 400, 'voice.channel_type_invalid'],
  [
    'empty message',
    () => as.demo.post(`/channels/${ids.general}/messages`, { content: '  ', attachments: [] }),
    400,
    'messages.content_required',
  ],
  [
    'reply to an unknown message',
    () => as.demo.post(`/channels/${ids.general}/messages`, { content: 'x', replyToMessageId: ids.dm }),
    400,
    'messages.reply_target_not_found',
  ],
  [
    'attachment never uploaded',
    () =>
      as.demo.post(`/channels/${ids.general}/messages`, {
        content: 'x',
        attachments: [{ objectKey: 'attachment/nope/a.png', fileName: 'a.png' }],
      }),
    400,
    'messages.attachment_upload_invalid',
  ],
  [
    'editing somebody else’s message',
    () => as.demo.patch(`/channels/${ids.general}/messages/${ids.aylaMessage}`, { content: 'x' }),
    403,
    'messages.operation_forbidden',
  ],
  [
    'reporting one’s own message',
    () => as.demo.post(`/channels/${ids.general}/messages/${ids.demoMessage}/report`, {}),
    400,
    'messages.self_report_forbidden',
  ],
  [
    'report reason over 500 characters',
    () => as.ayla.post(`/channels/${ids.general}/messages/${ids.demoMessage}/report`, { reason: 'x'.repeat(501) }),
    400,
    'messages.report_reason_too_long',
  ],
  [
    'search under three characters',
    () => as.demo.get(`/channels/${ids.general}/messages/search`, { params: { q: 'ab' } }),
    400,
    'messages.search_query_too_short',
  ],
  ['unknown message', () => as.demo.get(`/channels/${ids.general}/messages/${ids.dm}/context`), 404, 'messages.message_not_found'],
  [
    'reaction with text that is not an emoji',
    () => as.demo.put(`/channels/${ids.general}/messages/${ids.aylaMessage}/reactions/me`, { unicodeEmoji: 'lol' }),
    400,
    'messages.request_invalid',
  ],
  [
    'reaction with an unknown custom emoji',
    () => as.demo.put(`/channels/${ids.general}/messages/${ids.aylaMessage}/reactions/me`, { customEmojiId: ids.dm }),
    400,
    'messages.request_invalid',
  ],
  [
    'pinning without Manage messages',
    () => as.kerem.put(`/channels/${ids.general}/messages/${ids.demoMessage}/pin`),
    403,
    'messages.operation_forbidden',
  ],
  ['message to a user who blocked you', () => as.demo.post(`/conversations/direct/${ids.nora}`), 403, 'messages.direct_message_blocked'],
  ['unknown invite', () => as.nora.get('/invites/doesnotexist'), 404, 'invites.not_found'],
  ['invite of a server already joined', () => as.ayla.post('/invites/deepcircuit/join'), 409, 'invites.already_member'],
  ['used-up invite', () => as.outsider2.post(`/invites/${ids.usedUp}/join`), 410, 'invites.max_uses_exceeded'],
  ['invalid invite expiry', () => as.demo.post(`/servers/${ids.deep}/invites`, { expiresInHours: -3 }), 400, 'invites.expiry_invalid'],
  [
    'permanent invite without Manage invites',
    () => as.kerem.post(`/servers/${ids.deep}/invites`, { expiresInHours: null, isUnlimited: true }),
    403,
    'messages.operation_forbidden',
  ],
  [
    'direct invite to a member',
    () => as.demo.post(`/servers/${ids.deep}/invites/direct-messages`, { targetUserId: ids.ayla }),
    409,
    'invites.target_already_member',
  ],
  [
    'direct invite to an unknown user',
    () => as.demo.post(`/servers/${ids.deep}/invites/direct-messages`, { targetUserId: ids.deep }),
    404,
    'invites.target_user_not_found',
  ],
  [
    'bad member directory cursor',
    () => as.demo.get(`/servers/${ids.deep}/members/directory`, { params: { cursor: 'garbage' } }),
    400,
    'moderation.member_list_cursor_invalid',
  ],
  [
    'timeout with neither length nor end',
    () => as.demo.put(`/servers/${ids.deep}/members/${ids.kerem}/timeout`, { durationMinutes: null, untilUtc: null, reason: null }),
    400,
    'moderation.timeout_duration_invalid',
  ],
  [
    'moving a member who is not in voice',
    () => as.demo.put(`/servers/${ids.deep}/members/${ids.kerem}/voice-channel`, { channelId: ids.lounge }),
    400,
    'moderation.move_target_member_not_in_voice',
  ],
  [
    'editing a direct message after the other person blocked you',
    () => as.demo.patch(`/conversations/${ids.selinDm}/messages/${ids.selinDmMessage}`, { content: 'after' }),
    403,
    'messages.direct_message_blocked',
  ],
  [
    'moving a member into a voice channel they may not connect to',
    () => as.demo.put(`/servers/${ids.deep}/members/${ids.jonas}/voice-channel`, { channelId: ids.gaming }),
    400,
    'moderation.move_target_channel_invalid',
  ],
  [
    'moving a member into a voice channel they cannot see',
    () => as.demo.put(`/servers/${ids.deep}/members/${ids.jonas}/voice-channel`, { channelId: ids.backstage }),
    400,
    'moderation.move_target_channel_invalid',
  ],
  [
    'a moderator moving into a voice channel hidden from the moderator',
    () => as.mert.put(`/servers/${ids.deep}/members/${ids.jonas}/voice-channel`, { channelId: ids.backstage }),
    404,
    'moderation.move_target_channel_not_found',
  ],
  [
    'unbanning someone who is not banned',
    () => as.demo.delete(`/servers/${ids.deep}/members/${ids.kerem}/ban`),
    404,
    'moderation.ban_not_found',
  ],
  [
    'an emoji name with other characters',
    () => as.demo.post(`/servers/${ids.deep}/emojis`, { name: 'no spaces!', objectKey: 'x' }),
    400,
    'moderation.emoji_name_invalid',
  ],
  [
    'an emoji name the server already has',
    () => as.demo.post(`/servers/${ids.deep}/emojis`, { name: 'vesmaro', objectKey: 'x' }),
    409,
    'moderation.emoji_name_taken',
  ],
  [
    'moving into a text channel',
    () => as.demo.put(`/servers/${ids.deep}/members/${ids.kerem}/voice-channel`, { channelId: ids.general }),
    400,
    'moderation.move_target_channel_invalid',
  ],
];

describe('refusals', () => {
  it.each(cases)('%s', async (_name, call, status, code) => {
    const res = await call();
    expect(res.status, JSON.stringify(res.data)).toBe(status);
    expect(res.data.code).toBe(code);
  });
});
