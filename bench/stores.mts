// Figures of the chat stores at scale: 100 servers × 50 channels, 10,000 messages in one channel. Time per
// single action (new message, edit, reaction) and how it grows with the channel's history (1k/5k/10k), the
// permission and hierarchy checks over 5,000 members, and whether an action copies what it did not change.
// Goal: every single action under 1 ms at 10,000 messages.
// Run: node_modules/.bin/tsx bench/stores.mts
import { loadavg } from 'node:os';
import { useChannelMessageStore } from '../web/core/messages/channelMessageStore.ts';
import type { ChannelMessage } from '../web/core/messages/records.ts';
import { useReadStateStore } from '../web/core/readState/readStateStore.ts';
import { groupMembers } from '../web/core/servers/memberGroups.ts';
import { canModerateMember, hasChannelPermission, hierarchyOf } from '../web/core/servers/permissions.ts';
import type { Channel, Member, Role, Server } from '../web/core/servers/records.ts';
import { memberStatus, useServerStore } from '../web/core/servers/serverStore.ts';

const SERVERS = 100;
const CHANNELS_PER_SERVER = 50;
const MEMBERS_PER_SERVER = 50;
const BIG_SERVER_MEMBERS = 5000;
const OTHER_CHANNEL_MESSAGES = 10;
const RUNS = 300;

const servers = useServerStore.getState;
const channelMessages = useChannelMessageStore.getState;

const message = (channelId: string, n: number): ChannelMessage => ({
  id: `${channelId}-m${n}`,
  channelId,
  authorId: `u${n % 40}`,
  authorUsername: `user${n % 40}`,
  authorDisplayName: `User ${n % 40}`,
  authorAvatarUrl: null,
  content: `message ${n} with a little text in it`,
  createdAt: new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString(),
  editedAt: null,
  pinnedAt: null,
  isDeleted: false,
  replyTo:
    n % 10 === 0 && n > 0
      ? { id: `${channelId}-m${n - 1}`, authorId: 'u1', authorDisplayName: 'User 1', authorAvatarUrl: null, content: 'x', isDeleted: false }
      : null,
  attachments: [],
  reactions: [],
  linkPreview: null,
});

const member = (userId: string, roleIds: string[], status: Member['status'] = 'online'): Member => ({
  userId,
  username: userId,
  displayName: userId,
  nickname: null,
  avatarUrl: null,
  status,
  roleIds,
  isMuted: false,
  isTextMuted: false,
  timedOutUntil: null,
  mentionsEnabled: true,
  joinedAt: '2026-01-01T00:00:00Z',
  isBot: false,
});

const roles: Role[] = Array.from({ length: 12 }, (_, i) => ({
  id: `r${i}`,
  name: i === 0 ? '@everyone' : `Role ${i}`,
  colorHex: i % 2 ? '#E67E22' : null,
  position: i,
  permissions: [],
  displaySeparately: i % 3 === 0,
  mentionable: false,
  isSystemDefault: i === 0,
  memberCount: 0,
}));

// ---- the world --------------------------------------------------------------------------------------------
const serverList: Server[] = [];
for (let s = 0; s < SERVERS; s++) {
  const id = `s${s}`;
  serverList.push({
    id,
    name: `Server ${s}`,
    ownerId: 'owner',
    iconUrl: null,
    backgroundUrl: null,
    memberCount: MEMBERS_PER_SERVER,
    createdAt: '',
    currentUserPermissions: ['KickMembers'],
  });
  const channels: Channel[] = Array.from({ length: CHANNELS_PER_SERVER }, (_, c) => ({
    id: `${id}-c${c}`,
    serverId: id,
    name: `channel-${c}`,
    type: c % 10 === 9 ? 'voice' : 'text',
    topic: null,
    categoryId: null,
    position: c,
    effectivePermissions: ['SendMessages'],
  }));
  servers().setChannels(id, channels);
  const count = s === 0 ? BIG_SERVER_MEMBERS : MEMBERS_PER_SERVER;
  const members = Array.from({ length: count }, (_, m) =>
    member(`u${m}`, m % 7 === 0 ? [] : [`r${1 + (m % 11)}`], m % 4 === 0 ? 'offline' : 'online'),
  );
  servers().setMembers(id, members);
  servers().setRoles(id, roles);
  for (const channel of channels) {
    if (channel.type !== 'text' || channel.id === 's0-c0') continue;
    channelMessages().setMessages(
      channel.id,
      Array.from({ length: OTHER_CHANNEL_MESSAGES }, (_, n) => message(channel.id, n)),
      false,
      null,
    );
  }
}
servers().setServers(serverList);

// ---- timing helpers ---------------------------------------------------------------------------------------
function time(run: (i: number) => void, runs = RUNS): { median: number; mean: number; p99: number; max: number } {
  for (let i = 0; i < 20; i++) run(-1 - i); // warm-up
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    run(i);
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  const mean = samples.reduce((sum, sample) => sum + sample, 0) / runs;
  return { median: samples[Math.floor(runs / 2)], mean, p99: samples[Math.floor(runs * 0.99)], max: samples[runs - 1] };
}
const ms = (n: number) => `${n.toFixed(3)} ms`;
const row = (label: string, t: ReturnType<typeof time>) =>
  console.log(`  ${label.padEnd(42)} median ${ms(t.median)}  mean ${ms(t.mean)}  p99 ${ms(t.p99)}  max ${ms(t.max)}`);
// The goal is judged on the median: the tail holds garbage collection and, on a shared machine, time the
// process was not running at all (the load average is printed with the figures).
const goal = (t: ReturnType<typeof time>) => t.median < 1;

// ---- message actions as the history grows -----------------------------------------------------------------
const BIG = 's0-c0';
let allUnderGoal = true;
let untouchedKept = true;
console.log(
  `load average ${loadavg()
    .map((n) => n.toFixed(1))
    .join(' ')} on this machine while measuring`,
);
console.log(
  `stores: ${SERVERS} servers × ${CHANNELS_PER_SERVER} channels, ${OTHER_CHANNEL_MESSAGES} messages in every other text channel; ${RUNS} runs per figure`,
);
for (const size of [1000, 5000, 10000]) {
  channelMessages().setMessages(
    BIG,
    Array.from({ length: size }, (_, n) => message(BIG, n)),
    true,
    `${BIG}-m0`,
  );
  let next = size;
  const other = channelMessages().messages.get('s1-c0');
  const results = {
    'new message': time(() => channelMessages().appendMessage(message(BIG, next++))),
    'edit of the newest message': time(() => {
      const list = channelMessages().messages.get(BIG)!;
      channelMessages().updateMessage({ ...list[list.length - 1], content: 'edited' });
    }),
    'edit of the oldest message': time(() => channelMessages().updateMessage({ ...message(BIG, 1), content: 'edited' })),
    'reaction on a message in the middle': time((i) =>
      channelMessages().setMessageReactions(BIG, `${BIG}-m${Math.floor(size / 2)}`, [
        { key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: Math.abs(i), reactedByCurrentUser: true },
      ]),
    ),
    deletion: time(() => channelMessages().deleteMessage(BIG, `${BIG}-m${--next}`)),
  };
  console.log(`channel with ${size} messages:`);
  for (const [label, t] of Object.entries(results)) {
    row(label, t);
    allUnderGoal &&= goal(t);
  }
  // What the actions did not touch keeps its identity: another channel's list, and untouched records.
  const before = channelMessages().messages.get(BIG)![3];
  channelMessages().appendMessage(message(BIG, next++));
  untouchedKept &&= channelMessages().messages.get('s1-c0') === other && channelMessages().messages.get(BIG)![3] === before;
}

// ---- unread counts, presence and profile across the world -------------------------------------------------
console.log('across the world:');
const readResults = {
  'unread count +1 (5,000 channels known)': (() => {
    for (const s of serverList)
      for (let c = 0; c < CHANNELS_PER_SERVER; c++)
        useReadStateStore.getState().applySnapshot({
          channelId: `${s.id}-c${c}`,
          unreadCount: 1,
          firstUnreadAt: null,
          firstUnreadMessageId: null,
          lastReadAt: null,
          lastReadMessageId: null,
        });
    return time((i) => useReadStateStore.getState().incrementFromMessage(`s${Math.abs(i) % SERVERS}-c1`, `m${i}`, '2026-01-01T00:00:00Z'));
  })(),
  'presence change of a member of 100 servers': time((i) => servers().updateMemberStatus('u3', i % 2 ? 'idle' : 'online')),
  'profile change of a member of 100 servers': time((i) => servers().updateMemberProfile('u5', { displayName: `Renamed ${i}` })),
  'author profile change over every history': time(
    (i) => channelMessages().updateAuthorProfile('u7', { authorDisplayName: `Renamed ${i}` }),
    50,
  ),
};
for (const [label, t] of Object.entries(readResults)) {
  row(label, t);
  allUnderGoal &&= label.startsWith('author profile') || goal(t);
}

// ---- permissions over 5,000 members -----------------------------------------------------------------------
const big = servers();
const bigServer = big.servers[0];
const bigMembers = big.members.s0;
const actor = bigMembers.find((m) => m.roleIds.includes('r11'))!.userId;
const check = time(() => {
  const context = hierarchyOf(bigServer, roles, bigMembers, actor);
  let allowed = 0;
  for (const m of bigMembers) if (canModerateMember(context, m.userId, 'KickMembers')) allowed++;
  if (allowed === 0) throw new Error('no member could be kicked');
}, 30);
const channelCheck = time(() => {
  const channel = big.channels.s0[0];
  for (let i = 0; i < BIG_SERVER_MEMBERS; i++) hasChannelPermission(bigServer, channel, 'SendMessages', actor);
}, 30);
const grouping = time(() => groupMembers(bigMembers, roles, (m) => memberStatus(servers(), m)), 30);
console.log(`members (${BIG_SERVER_MEMBERS} in one server):`);
row('kick check for every member', check);
console.log(`  ${''.padEnd(34)} = ${ms(check.median / BIG_SERVER_MEMBERS)} per member`);
row('channel permission check × 5,000', channelCheck);
row('member list grouping', grouping);

console.log(`untouched lists and records kept their identity: ${untouchedKept ? 'yes' : 'NO'}`);
console.log(`every single action under 1 ms (median) at 10,000 messages: ${allUnderGoal ? 'yes' : 'NO'}`);
