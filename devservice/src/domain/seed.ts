import type { Service } from '../core/service.ts';
import type { Message, Presence, Server, User } from '../core/state.ts';
import { hashPassword } from '../core/passwords.ts';
import { addCategory, addChannel, addMember, addRole, createServerWithDefaults, createStarterChannels } from './structure.ts';
import { gradientPng, hexColor } from './images.ts';
import { PERMISSIONS } from './permissions.ts';

export type ScenarioName = 'demo' | 'empty';
export const isScenario = (s: string): s is ScenarioName => s === 'demo' || s === 'empty';

export const DEMO_PASSWORD = 'vesmaro-demo';

export async function applyScenario(svc: Service, name: ScenarioName): Promise<void> {
  if (name === 'demo') await seedDemo(svc);
}

/** A bare server for tests: default role, starter channels, the given members. */
export function seedServer(svc: Service, input: { name: string; ownerId: string; memberIds: string[] }): Server {
  const server = createServerWithDefaults(svc, input.name, input.ownerId);
  createStarterChannels(svc, server.id);
  for (const id of input.memberIds) if (id !== input.ownerId && svc.state.users[id]) addMember(svc, server.id, id);
  return server;
}

/** Small deterministic generator so the demo world is identical on every start. */
function mulberry32(seed: number) {
  let a = seed;
  return () => {
    a |= 0;
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface DemoUser {
  username: string;
  displayName: string;
  color: string;
  presence: Presence | null;
  isBot?: boolean;
}

export const DEMO_USERS: DemoUser[] = [
  { username: 'demo', displayName: 'Demo Pilot', color: '#5865F2', presence: null },
  { username: 'ayla', displayName: 'Ayla Kaya', color: '#E67E22', presence: 'online' },
  { username: 'mert', displayName: 'Mert Demir', color: '#1ABC9C', presence: 'idle' },
  { username: 'selin', displayName: 'Selin Aydın', color: '#E91E63', presence: 'dnd' },
  { username: 'kerem', displayName: 'Kerem Yılmaz', color: '#9B59B6', presence: 'online' },
  { username: 'nora', displayName: 'Nora Lind', color: '#3498DB', presence: 'offline' },
  { username: 'jonas', displayName: 'Jonas Berg', color: '#F1C40F', presence: 'online' },
  { username: 'vesbot', displayName: 'Vesmaro Bot', color: '#2ECC71', presence: 'online', isBot: true },
];

const LINES = [
  'Good morning everyone!',
  'Has anyone tried the new voice rooms yet?',
  'The noise suppression is surprisingly good.',
  'I pushed the latest build, let me know if it breaks.',
  'Lunch break, back in 20.',
  'Who is up for a match tonight?',
  'That screenshot made my day 😄',
  'Reminder: stand-up moves to 10:30 tomorrow.',
  'Can someone review my notes before Friday?',
  'Just joined the Lounge, come say hi.',
  'The release checklist is pinned above.',
  'Coffee count today: three and counting.',
  'Nice work on the onboarding flow!',
  'I will be offline for a bit, ping me if needed.',
  'Does anyone have the link to the design board?',
  'Weekend plans: hiking if the weather holds.',
  'The deploy went through without a hitch.',
  'Welcome to all the new members 👋',
  'Quick poll: tabs or spaces?',
  'Found a great article about realtime sync: https://journal.localhost/realtime-sync',
];

const REACTIONS = ['👍', '🎉', '😂', '❤️', '🔥', '👀'];

async function seedDemo(svc: Service): Promise<void> {
  const rand = mulberry32(20260301);
  const pick = <T>(list: T[]) => list[Math.floor(rand() * list.length)];
  const now = Date.now();
  const hour = 3600_000;
  const iso = (ms: number) => new Date(ms).toISOString();
  const passwordHash = await hashPassword(DEMO_PASSWORD);

  const users: Record<string, User> = {};
  for (const d of DEMO_USERS) {
    const id = svc.nextId();
    const avatarKey = `seed/avatars/${d.username}.png`;
    svc.objects.set(avatarKey, gradientPng(64, 64, hexColor(d.color), [20, 22, 34]));
    users[d.username] = svc.state.users[id] = {
      id,
      username: d.username,
      displayName: d.displayName,
      email: `${d.username}@vesmaro.test`,
      passwordHash,
      avatarUrl: `/storage/objects/${avatarKey}`,
      status: 'online',
      isPlatformAdmin: d.username === 'demo',
      allowDirectMessagesFromNonFriends: true,
      isBot: d.isBot ?? false,
      platformBanned: false,
      simulatedPresence: d.presence,
      createdAt: iso(now - 120 * 24 * hour),
      acceptedLegalDocuments: [],
    };
  }
  const u = (name: string) => users[name].id;
  const everyoneButBot = DEMO_USERS.filter((d) => !d.isBot).map((d) => u(d.username));

  const message = (
    scopeId: string,
    scope: 'channel' | 'conversation',
    authorId: string,
    content: string,
    at: number,
    extra: Partial<Message> = {},
  ): Message => {
    const m: Message = {
      id: svc.nextId(),
      channelId: scope === 'channel' ? scopeId : null,
      conversationId: scope === 'conversation' ? scopeId : null,
      authorId,
      content,
      createdAt: iso(at),
      editedAt: null,
      pinnedAt: null,
      isDeleted: false,
      replyToId: null,
      attachments: [],
      reactions: [],
      linkPreview: null,
      ...extra,
    };
    svc.state.messages[m.id] = m;
    (svc.state.timelines[scopeId] ??= []).push(m.id);
    return m;
  };

  // Server 1: owned by demo, the richest one.
  const deep = createServerWithDefaults(svc, 'Deep Circuit', u('demo'), iso(now - 90 * 24 * hour));
  const iconKey = 'seed/icons/deep-circuit.png';
  svc.objects.set(iconKey, gradientPng(96, 96, [88, 101, 242], [26, 188, 156]));
  deep.iconUrl = `/storage/objects/${iconKey}`;
  const admin = addRole(svc, deep.id, {
    name: 'Admin',
    colorHex: '#E74C3C',
    permissions: ['Administrator'],
    displaySeparately: true,
    position: 3,
  });
  const moderator = addRole(svc, deep.id, {
    name: 'Moderator',
    colorHex: '#3498DB',
    permissions: ['ManageMessages', 'KickMembers', 'MuteMembers', 'MoveMembers', 'TimeoutMembers', 'ManageReactions', 'ManageInvites'],
    displaySeparately: true,
    mentionable: true,
    position: 2,
  });
  const crew = addRole(svc, deep.id, { name: 'Crew', colorHex: '#2ECC71', permissions: [], mentionable: true, position: 1 });
  for (const id of [...everyoneButBot, u('vesbot')]) {
    if (id !== u('demo')) addMember(svc, deep.id, id, iso(now - 60 * 24 * hour));
  }
  svc.state.members[`${deep.id}:${u('ayla')}`].roleIds = [admin.id];
  svc.state.members[`${deep.id}:${u('mert')}`].roleIds = [moderator.id, crew.id];
  svc.state.members[`${deep.id}:${u('selin')}`].roleIds = [crew.id];
  svc.state.members[`${deep.id}:${u('kerem')}`].roleIds = [crew.id];
  svc.state.members[`${deep.id}:${u('selin')}`].nickname = 'Selo';
  const info = addCategory(svc, deep.id, 'Information', 0);
  const chat = addCategory(svc, deep.id, 'Chat', 1);
  const voice = addCategory(svc, deep.id, 'Voice', 2);
  const welcome = addChannel(svc, deep.id, {
    name: 'welcome',
    type: 'text',
    topic: 'Start here: rules and introductions.',
    categoryId: info.id,
  });
  const announcements = addChannel(svc, deep.id, {
    name: 'announcements',
    type: 'text',
    topic: 'News from the crew.',
    categoryId: info.id,
  });
  const general = addChannel(svc, deep.id, { name: 'general', type: 'text', topic: 'Everything and anything.', categoryId: chat.id });
  const offTopic = addChannel(svc, deep.id, { name: 'off-topic', type: 'text', categoryId: chat.id });
  const modsOnly = addChannel(svc, deep.id, { name: 'moderators', type: 'text', topic: 'Moderator coordination.', categoryId: chat.id });
  const lounge = addChannel(svc, deep.id, { name: 'Lounge', type: 'voice', categoryId: voice.id });
  addChannel(svc, deep.id, { name: 'Gaming', type: 'voice', categoryId: voice.id });
  // Only moderators see the moderators channel; announcements are read-only for everyone else.
  for (const [scopeId, entries] of [
    [
      modsOnly.id,
      [
        { targetType: 'Everyone' as const, targetRoleId: null, allow: [], deny: ['ViewChannel'] },
        { targetType: 'Role' as const, targetRoleId: moderator.id, allow: ['ViewChannel'], deny: [] },
      ],
    ],
    [announcements.id, [{ targetType: 'Everyone' as const, targetRoleId: null, allow: [], deny: ['SendMessages'] }]],
  ] as const) {
    for (const e of entries) {
      const id = svc.nextId();
      svc.state.overrides[id] = {
        id,
        scope: 'channel',
        scopeId,
        targetType: e.targetType,
        targetRoleId: e.targetRoleId,
        targetUserId: null,
        allowPermissions: [...e.allow],
        denyPermissions: [...e.deny],
      };
    }
  }

  // Two people sit in the Lounge so the voice views have someone to show.
  for (const name of ['ayla', 'jonas'])
    svc.voice.set(u(name), { scope: 'channel', roomId: lounge.id, serverId: deep.id, joinedAt: iso(now - 15 * 60_000) });

  /** A custom emoji of a server, its picture a gradient stored under seed/emojis/. */
  const seedEmoji = (serverId: string, name: string, from: [number, number, number], to: [number, number, number], daysAgo: number) => {
    const key = `seed/emojis/${name}.png`;
    svc.objects.set(key, gradientPng(32, 32, from, to));
    const id = svc.nextId();
    svc.state.emojis[id] = {
      id,
      serverId,
      name,
      imageUrl: `/storage/objects/${key}`,
      isAnimated: false,
      createdAt: iso(now - daysAgo * 24 * hour),
    };
    return id;
  };
  const emojiId = seedEmoji(deep.id, 'vesmaro', [88, 101, 242], [233, 30, 99], 30);

  for (const [name, description, options] of [
    ['roll', 'Roll a die', [{ name: 'sides', required: false }]],
    ['poll', 'Start a quick poll', [{ name: 'question', required: true }]],
    ['help', 'List the bot commands', []],
  ] as const) {
    const id = svc.nextId();
    svc.state.commands[id] = { id, serverId: deep.id, botUserId: u('vesbot'), name, description, options: options.map((o) => ({ ...o })) };
  }

  message(
    welcome.id,
    'channel',
    u('demo'),
    'Welcome to Deep Circuit! Read the pinned rules and say hi in #general.',
    now - 80 * 24 * hour,
    { pinnedAt: iso(now - 80 * 24 * hour) },
  );
  message(welcome.id, 'channel', u('ayla'), 'Glad to be here 🎉', now - 79 * 24 * hour);
  message(
    announcements.id,
    'channel',
    u('ayla'),
    'Version 0.1.2 is out: smoother voice and a new notification center.',
    now - 5 * 24 * hour,
  );

  // General: a few hundred messages over the last four days with replies, reactions, mentions and files.
  const speakers = ['ayla', 'mert', 'selin', 'kerem', 'jonas', 'demo', 'nora'];
  const count = 260;
  const start = now - 4 * 24 * hour - 40 * 60_000;
  const generalMessages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const at = start + Math.floor(((i + rand() * 0.5) / count) * 4 * 24 * hour);
    const author = u(pick(speakers));
    let content = pick(LINES);
    const extra: Partial<Message> = {};
    if (i % 37 === 5) content = `<@${u('demo')}> could you take a look at this?`;
    if (i % 53 === 11) content = `<@&${moderator.id}> heads-up: the stream starts in ten minutes.`;
    if (i % 9 === 4 && generalMessages.length > 3)
      extra.replyToId = generalMessages[generalMessages.length - 1 - Math.floor(rand() * 3)].id;
    if (i % 41 === 7) {
      const key = `seed/attachments/screenshot-${i}.png`;
      const png = gradientPng(320, 180, hexColor(pick(DEMO_USERS).color), [18, 20, 29]);
      svc.objects.set(key, png);
      extra.attachments = [
        {
          id: svc.nextId(),
          objectKey: key,
          fileName: `screenshot-${i}.png`,
          contentType: 'image/png',
          sizeBytes: png.length,
          isImage: true,
          url: `/storage/objects/${key}`,
        },
      ];
      content = 'Here is the screenshot I mentioned.';
    }
    if (content.includes('https://journal.localhost/realtime-sync')) {
      extra.linkPreview = {
        url: 'https://journal.localhost/realtime-sync',
        siteName: 'Example Journal',
        title: 'Realtime sync, explained',
        description: 'How chat apps keep every screen in step.',
        imageUrl: null,
      };
    }
    if (i % 7 === 3) {
      const emoji = pick(REACTIONS);
      const reactors = speakers.filter(() => rand() < 0.35).map(u);
      if (reactors.length > 0)
        extra.reactions = [{ key: emoji, kind: 'unicode', unicodeEmoji: emoji, customEmojiId: null, userIds: reactors }];
    }
    if (i % 61 === 20)
      extra.reactions = [
        ...(extra.reactions ?? []),
        { key: emojiId, kind: 'custom', unicodeEmoji: null, customEmojiId: emojiId, userIds: [u('ayla'), u('demo')] },
      ];
    if (i % 97 === 50) extra.editedAt = iso(at + 60_000);
    generalMessages.push(message(general.id, 'channel', author, content, at, extra));
  }
  generalMessages[120].pinnedAt = iso(now - 2 * 24 * hour);
  generalMessages[200].content = 'The release checklist: build, sign, upload, announce.';
  generalMessages[200].pinnedAt = iso(now - 24 * hour);
  // demo has read everything but the last twelve messages of #general.
  const lastRead = generalMessages[count - 13];
  svc.state.readMarks[`${general.id}:${u('demo')}`] = { lastReadMessageId: lastRead.id, lastReadAt: lastRead.createdAt };
  for (const ch of [welcome, announcements]) {
    const ids = svc.state.timelines[ch.id];
    const last = svc.state.messages[ids[ids.length - 1]];
    svc.state.readMarks[`${ch.id}:${u('demo')}`] = { lastReadMessageId: last.id, lastReadAt: last.createdAt };
  }
  for (let i = 0; i < 30; i++) message(offTopic.id, 'channel', u(pick(speakers)), pick(LINES), now - (30 - i) * 2 * hour);
  for (let i = 0; i < 8; i++) message(modsOnly.id, 'channel', u(pick(['ayla', 'mert', 'demo'])), pick(LINES), now - (8 - i) * 5 * hour);

  // Mention notifications for demo from the generated mentions in #general.
  for (const m of generalMessages) {
    if (!m.content.includes(`<@${u('demo')}>`) || m.authorId === u('demo')) continue;
    const id = svc.nextId();
    const isRecent = Date.parse(m.createdAt) > Date.parse(lastRead.createdAt);
    svc.state.notifications[id] = {
      id,
      userId: u('demo'),
      type: 'user_tagged',
      friendshipId: null,
      serverId: deep.id,
      channelId: general.id,
      messageId: m.id,
      conversationId: null,
      conversationMessageId: null,
      actorId: m.authorId,
      title: `${svc.state.users[m.authorId].displayName} mentioned you`,
      body: m.content.replace(/<@&?[0-9a-f-]{36}>/g, '@Demo Pilot'),
      isRead: !isRecent,
      createdAt: m.createdAt,
      readAt: isRecent ? null : m.createdAt,
    };
  }
  const mentionAt = now - 20 * 60_000;
  const fresh = message(general.id, 'channel', u('ayla'), `<@${u('demo')}> the voice room is ready when you are.`, mentionAt);
  const nId = svc.nextId();
  svc.state.notifications[nId] = {
    id: nId,
    userId: u('demo'),
    type: 'user_tagged',
    friendshipId: null,
    serverId: deep.id,
    channelId: general.id,
    messageId: fresh.id,
    conversationId: null,
    conversationMessageId: null,
    actorId: u('ayla'),
    title: 'Ayla Kaya mentioned you',
    body: '@Demo Pilot the voice room is ready when you are.',
    isRead: false,
    createdAt: iso(mentionAt),
    readAt: null,
  };

  const inviteId = svc.nextId();
  svc.state.invites[inviteId] = {
    id: inviteId,
    code: 'deepcircuit',
    serverId: deep.id,
    creatorId: u('demo'),
    useCount: 4,
    maxUses: null,
    expiresAt: null,
    createdAt: iso(now - 30 * 24 * hour),
  };

  // Server 2: owned by ayla.
  const owls = createServerWithDefaults(svc, 'Night Owls', u('ayla'), iso(now - 50 * 24 * hour));
  addRole(svc, owls.id, {
    name: 'Night Shift',
    colorHex: '#9B59B6',
    permissions: ['ManageMessages'],
    displaySeparately: true,
    mentionable: true,
    position: 1,
  });
  for (const name of ['demo', 'kerem', 'nora', 'jonas']) addMember(svc, owls.id, u(name), iso(now - 40 * 24 * hour));
  const owlsText = addCategory(svc, owls.id, 'Text', 0);
  const owlsVoice = addCategory(svc, owls.id, 'Voice', 1);
  const lateChat = addChannel(svc, owls.id, {
    name: 'late-night-chat',
    type: 'text',
    topic: 'For the ones who never sleep.',
    categoryId: owlsText.id,
  });
  const music = addChannel(svc, owls.id, { name: 'music', type: 'text', categoryId: owlsText.id });
  addChannel(svc, owls.id, { name: 'Campfire', type: 'voice', categoryId: owlsVoice.id });
  for (let i = 0; i < 60; i++)
    message(lateChat.id, 'channel', u(pick(['ayla', 'kerem', 'nora', 'jonas', 'demo'])), pick(LINES), now - (60 - i) * 3 * hour);
  for (let i = 0; i < 15; i++) message(music.id, 'channel', u(pick(['ayla', 'kerem', 'jonas'])), pick(LINES), now - (15 - i) * 7 * hour);
  seedEmoji(owls.id, 'owl', [155, 89, 182], [241, 196, 15], 20);
  const owlsInvite = svc.nextId();
  svc.state.invites[owlsInvite] = {
    id: owlsInvite,
    code: 'nightowls',
    serverId: owls.id,
    creatorId: u('ayla'),
    useCount: 1,
    maxUses: 25,
    expiresAt: null,
    createdAt: iso(now - 10 * 24 * hour),
  };

  // Server 3: owned by mert, demo moderates.
  const studio = createServerWithDefaults(svc, 'Studio Nine', u('mert'), iso(now - 20 * 24 * hour));
  const studioMod = addRole(svc, studio.id, {
    name: 'Producer',
    colorHex: '#F39C12',
    permissions: PERMISSIONS.filter((p) => p.startsWith('Manage') && p !== 'ManageServerSettings'),
    displaySeparately: true,
    position: 1,
  });
  for (const name of ['demo', 'selin', 'jonas']) addMember(svc, studio.id, u(name), iso(now - 15 * 24 * hour));
  svc.state.members[`${studio.id}:${u('demo')}`].roleIds = [studioMod.id];
  createStarterChannels(svc, studio.id);

  // Friends: three accepted, one incoming and one outgoing request.
  const friendship = (a: string, b: string, status: 'pending' | 'accepted', daysAgo: number) => {
    const id = svc.nextId();
    svc.state.friendships[id] = {
      id,
      requesterId: u(a),
      addresseeId: u(b),
      status,
      createdAt: iso(now - daysAgo * 24 * hour),
      acceptedAt: status === 'accepted' ? iso(now - daysAgo * 24 * hour + hour) : null,
    };
    return id;
  };
  friendship('demo', 'ayla', 'accepted', 70);
  friendship('mert', 'demo', 'accepted', 60);
  friendship('selin', 'demo', 'accepted', 30);
  const incoming = friendship('kerem', 'demo', 'pending', 1);
  friendship('demo', 'nora', 'pending', 2);
  const frId = svc.nextId();
  svc.state.notifications[frId] = {
    id: frId,
    userId: u('demo'),
    type: 'friend_request_received',
    friendshipId: incoming,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
    actorId: u('kerem'),
    title: 'Kerem Yılmaz sent you a friend request',
    body: 'Accept it in the social center.',
    isRead: false,
    createdAt: iso(now - 24 * hour),
    readAt: null,
  };

  // Conversations: a direct one with ayla and a group.
  const conv = (type: 'direct' | 'group', name: string | null, members: string[], createdDaysAgo: number) => {
    const id = svc.nextId();
    svc.state.conversations[id] = {
      id,
      type,
      name,
      memberIds: members.map(u),
      createdAt: iso(now - createdDaysAgo * 24 * hour),
      updatedAt: iso(now - createdDaysAgo * 24 * hour),
    };
    svc.state.timelines[id] = [];
    return id;
  };
  const dm = conv('direct', null, ['demo', 'ayla'], 60);
  for (let i = 0; i < 24; i++) message(dm, 'conversation', u(i % 2 ? 'ayla' : 'demo'), pick(LINES), now - (24 - i) * 90 * 60_000);
  const group = conv('group', 'Weekend plans', ['demo', 'ayla', 'mert'], 10);
  for (let i = 0; i < 18; i++) message(group, 'conversation', u(pick(['demo', 'ayla', 'mert'])), pick(LINES), now - (18 - i) * 3 * hour);
  const lastGroup = svc.state.messages[svc.state.timelines[group][svc.state.timelines[group].length - 1]];
  if (lastGroup.authorId !== u('demo')) {
    const id = svc.nextId();
    svc.state.notifications[id] = {
      id,
      userId: u('demo'),
      type: 'conversation_message_received',
      friendshipId: null,
      serverId: null,
      channelId: null,
      messageId: null,
      conversationId: group,
      conversationMessageId: lastGroup.id,
      actorId: lastGroup.authorId,
      title: `${svc.state.users[lastGroup.authorId].displayName} wrote in Weekend plans`,
      body: lastGroup.content,
      isRead: false,
      createdAt: lastGroup.createdAt,
      readAt: null,
    };
  }
  conv('direct', null, ['demo', 'mert'], 5);
}
