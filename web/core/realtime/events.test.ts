import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationSummary } from '../conversations/records';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import type { ChannelMessage, ConversationMessage } from '../messages/records';
import { useNotificationStore } from '../notifications/notificationStore';
import { useReadStateStore } from '../readState/readStateStore';
import { memberStatus, useServerStore } from '../servers/serverStore';
import { setSignOutSteps } from '../session/signOut';
import { useAuthStore } from '../session/authStore';
import { useSocialStore } from '../social/socialStore';
import type { Friend } from '../social/records';
import { useToastStore } from '../toast/toastStore';
import { preferencesStore } from '../preferences/store';
import { channelMessageRecord, conversationMessageRecord } from '../testing/messageRecords';
import { channelRecord, memberRecord, serverRecord } from '../testing/serverRecords';
import { participantFromService, type VoiceParticipant } from '../calls/participant';
import { typingIn, useConnectionStore } from './connectionStore';
import { dispatchHubEvent, HUB_EVENT_NAMES } from './events';
import { setRealtimeLinks } from './links';
import { installRecordedVoice, type RecordedVoice } from '../testing/voice';

// The event table: each event against seeded stores, and what it changes. Events whose effect is a reload
// over REST are covered against the local service in catchUp.test.ts.

const ME = 'me';
const me = {
  id: ME,
  username: 'me',
  displayName: 'Me',
  email: 'me@example.test',
  avatarUrl: null,
  status: 'online' as const,
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

const message = (id: string, fields: Partial<ChannelMessage> = {}): ChannelMessage =>
  channelMessageRecord(id, { channelId: 'general', ...fields });
const conversationMessage = (id: string, fields: Partial<ConversationMessage> = {}): ConversationMessage =>
  conversationMessageRecord(id, { conversationId: 'dm', ...fields });
const member = (userId: string) => memberRecord(userId, { displayName: userId.toUpperCase() });
const channel = (id: string, type: 'text' | 'voice' = 'text') => channelRecord(id, { serverId: 'deep', type });
const server = (id: string) => serverRecord(id);
const friend = (userId: string): Friend =>
  ({
    userId,
    username: userId,
    displayName: userId,
    avatarUrl: 'old.png',
    status: 'online',
    friendshipId: `f-${userId}`,
    since: null,
  }) as unknown as Friend;
const rawNotification = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  type: 'user_tagged',
  serverId: 'deep',
  serverName: 'Deep',
  channelId: 'off-topic',
  channelName: 'off-topic',
  messageId: 'm9',
  actor: { userId: 'ada', displayName: 'Ada', avatarUrl: null },
  title: 'Mention',
  body: 'hi',
  isRead: false,
  createdAt: '2026-01-01T10:00:00.000Z',
  ...fields,
});

// A voice engine and store stand-in that records what the handlers ask of them.
let voice: RecordedVoice;
let session: RecordedVoice['session'];
let voiceCalls: unknown[][];
let joinVoiceChannel: RecordedVoice['engine']['joinVoiceChannel'];
let shown: string[];

let warnings: string[];
const send = (event: string, payload?: unknown) => dispatchHubEvent(event, payload);

beforeAll(() => preferencesStore.getState().setLocalePreference('en'));
afterAll(() => preferencesStore.getState().setLocalePreference('system'));

beforeEach(() => {
  warnings = [];
  vi.spyOn(console, 'warn').mockImplementation((...args: unknown[]) => {
    warnings.push(args.map(String).join(' '));
  });
  useAuthStore.getState().setAuth(me, 'access', 'refresh');
  // Without a server behind it nothing is fetched: reloads fail quietly.
  window.__VESMARO_CONFIG__ = { serviceOrigin: 'http://127.0.0.1:9' };
  localStorage.removeItem('accessToken');
  for (const reset of [
    useChannelMessageStore,
    useConversationStore,
    useReadStateStore,
    useServerStore,
    useSocialStore,
    useNotificationStore,
    useConnectionStore,
  ])
    reset.getState().reset();
  useToastStore.getState().reset();
  const servers = useServerStore.getState();
  servers.setServers([server('deep'), server('owls')]);
  servers.setChannels('deep', [channel('general'), channel('off-topic'), channel('lounge', 'voice')]);
  servers.setMembers('deep', [member(ME), member('ada')]);
  servers.setMembers('owls', [member('ada')]);
  servers.setActiveServer('deep');
  useChannelMessageStore.getState().setMessages(
    'general',
    [
      message('m1'),
      message('m2', {
        replyTo: { id: 'm1', authorId: 'ada', authorDisplayName: 'Ada', authorAvatarUrl: null, content: 'text m1', isDeleted: false },
      }),
    ],
    false,
    'm1',
  );
  useConversationStore.getState().setMessages('dm', [conversationMessage('c1')], false, 'c1');
  useSocialStore
    .getState()
    .applyOverview({ friends: [friend('ada')], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] });
  voice = installRecordedVoice();
  ({ session, calls: voiceCalls } = voice);
  joinVoiceChannel = voice.engine.joinVoiceChannel;
  shown = [];
  setRealtimeLinks({
    showDesktopNotification: (notification) => {
      shown.push(notification.id);
    },
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  setRealtimeLinks({});
  voice.uninstall();
  delete window.__VESMARO_CONFIG__;
  localStorage.clear();
});

const channelIds = (channelId = 'general') => (useChannelMessageStore.getState().messages.get(channelId) ?? []).map((m) => m.id);
const unread = (channelId: string) => useReadStateStore.getState().counts.get(channelId) ?? 0;
const toasts = () => useToastStore.getState().toasts.map((toast) => [toast.type, toast.message]);

describe('channel messages and unread counts', () => {
  it.each([
    ['another person, channel not on screen', { authorId: 'ada' }, null, false, 1],
    ['another person, channel on screen at the bottom', { authorId: 'ada' }, 'general', true, 0],
    ['another person, channel on screen scrolled up', { authorId: 'ada' }, 'general', false, 1],
    ['the signed-in user', { authorId: ME }, null, false, 0],
  ] as const)('a new message from %s', (_case, fields, viewport, atBottom, count) => {
    useReadStateStore.getState().setViewportState(viewport, atBottom);
    send('NewMessage', message('m3', fields));
    expect(channelIds()).toEqual(['m1', 'm2', 'm3']);
    expect(unread('general')).toBe(count);
    if (count) expect(useReadStateStore.getState().firstUnreadMessageId.get('general')).toBe('m3');
  });

  it('a message the history already holds changes nothing, not even the count', () => {
    const before = useChannelMessageStore.getState().messages;
    send('NewMessage', message('m2'));
    expect(useChannelMessageStore.getState().messages).toBe(before);
    expect(unread('general')).toBe(0);
  });

  it('edits, reactions and deletions reach the loaded history', () => {
    send('MessageUpdated', message('m1', { content: 'edited', editedAt: '2026-01-01T10:05:00.000Z' }));
    const reactions = [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 2, reactedByCurrentUser: true }];
    send('MessageReactionUpdated', { channelId: 'general', messageId: 'm2', reactions });
    const [m1, m2] = useChannelMessageStore.getState().messages.get('general')!;
    expect(m1).toMatchObject({ content: 'edited', editedAt: '2026-01-01T10:05:00.000Z' });
    expect(m2.reactions).toEqual(reactions);
    expect(m2.replyTo?.content).toBe('edited');
    send('MessageDeleted', { channelId: 'general', messageId: 'm1' });
    expect(channelIds()).toEqual(['m2']);
    // An update for a message that is not loaded leaves the list as it is.
    const before = useChannelMessageStore.getState().messages;
    send('MessageUpdated', message('unknown'));
    expect(useChannelMessageStore.getState().messages).toBe(before);
  });

  it('conversation messages are appended, edited, reacted to and deleted', () => {
    send('ConversationMessageCreated', conversationMessage('c2'));
    send('ConversationMessageCreated', conversationMessage('c2'));
    send('ConversationMessageUpdated', conversationMessage('c1', { content: 'edited' }));
    send('ConversationMessageReactionUpdated', { conversationId: 'dm', messageId: 'c2', reactions: [] });
    const list = useConversationStore.getState().messages.get('dm')!;
    expect(list.map((m) => [m.id, m.content])).toEqual([
      ['c1', 'edited'],
      ['c2', 'text c2'],
    ]);
    send('ConversationMessageDeleted', { conversationId: 'dm', messageId: 'c1' });
    expect(
      useConversationStore
        .getState()
        .messages.get('dm')!
        .map((m) => m.id),
    ).toEqual(['c2']);
  });
});

describe('typing', () => {
  it('shows channel and conversation typing, and a message from the typer ends it', () => {
    vi.useFakeTimers();
    try {
      send('TypingStarted', { channelId: 'general', userId: 'ada', username: 'ada', displayName: 'Ada' });
      send('ConversationTypingStarted', { conversationId: 'dm', userId: 'bo', username: 'bo', displayName: 'Bo' });
      const state = () => useConnectionStore.getState();
      expect(typingIn(state(), 'general')).toEqual([{ channelId: 'general', userId: 'ada', username: 'ada', displayName: 'Ada' }]);
      expect(typingIn(state(), 'dm')).toEqual([{ channelId: 'dm', userId: 'bo', username: 'bo', displayName: 'Bo' }]);
      send('NewMessage', message('m3'));
      expect(typingIn(state(), 'general')).toEqual([]);
      vi.advanceTimersByTime(3000);
      expect(typingIn(state(), 'dm')).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('people and servers', () => {
  it('presence changes reach every server and the friends list; unknown values read offline', () => {
    send('PresenceChanged', { userId: 'ada', status: 'dnd' });
    expect(memberStatus(useServerStore.getState(), member('ada'))).toBe('dnd');
    send('FriendPresenceChanged', { userId: 'ada', status: 'sleeping' });
    expect(memberStatus(useServerStore.getState(), member('ada'))).toBe('offline');
    expect(useSocialStore.getState().friends[0].status).toBe('offline');
  });

  it('a profile change reaches the session, members, messages, friends, conversations and voice', () => {
    useConversationStore.getState().upsertConversationSummary({
      id: 'dm',
      type: 'direct',
      name: null,
      members: [{ userId: 'ada', username: 'ada', displayName: 'Ada', avatarUrl: null, status: 'online' }],
      lastMessage: null,
      lastMessageAt: null,
      updatedAt: '2026-01-01T00:00:00.000Z',
    } satisfies ConversationSummary);
    send('UserProfileUpdated', { userId: 'ada', displayName: 'Ada L.', avatarUrl: 'new.png' });
    expect(useServerStore.getState().members.deep[1]).toMatchObject({ displayName: 'Ada L.', avatarUrl: 'new.png' });
    expect(useServerStore.getState().members.owls[0].displayName).toBe('Ada L.');
    const [m1, m2] = useChannelMessageStore.getState().messages.get('general')!;
    expect(m1.authorDisplayName).toBe('Ada L.');
    expect(m2.replyTo?.authorDisplayName).toBe('Ada L.');
    expect(useSocialStore.getState().friends[0]).toMatchObject({ displayName: 'Ada L.', avatarUrl: 'new.png' });
    expect(useConversationStore.getState().summaries.dm.members[0].displayName).toBe('Ada L.');
    expect(useConversationStore.getState().messages.get('dm')![0].authorDisplayName).toBe('Ada L.');
    expect(voiceCalls).toContainEqual(['updateUserProfile', 'ada', { displayName: 'Ada L.', avatarUrl: 'new.png' }]);

    // Without an avatar in the event, avatars stay; the own record follows the user's own change.
    send('UserProfileUpdated', { userId: 'ada', displayName: 'Ada' });
    expect(useSocialStore.getState().friends[0].avatarUrl).toBe('new.png');
    send('UserProfileUpdated', { userId: ME, displayName: 'Me Too', avatarUrl: null, username: 'metoo' });
    expect(useAuthStore.getState().user).toMatchObject({ displayName: 'Me Too', username: 'metoo' });
    expect(JSON.parse(localStorage.getItem('user')!).displayName).toBe('Me Too');
  });

  it.each([
    ['ServerMuteStateChanged', { serverId: 'deep', isMuted: true }, { isMuted: true }],
    ['ServerTextMuteStateChanged', { serverId: 'deep', isTextMuted: true }, { isTextMuted: true }],
    [
      'ServerTimeoutStateChanged',
      { serverId: 'deep', userId: ME, timedOutUntil: '2026-02-01T00:00:00.000Z' },
      { timedOutUntil: '2026-02-01T00:00:00.000Z' },
    ],
  ] as const)('%s changes the own member record', (event, payload, expected) => {
    send(event, payload);
    expect(useServerStore.getState().members.deep[0]).toMatchObject(expected);
    if (event === 'ServerMuteStateChanged') expect(voiceCalls).toContainEqual(['syncServerVoiceMuteState', 'deep', true]);
  });

  it.each([
    ['an inactive ban of the user', { serverId: 'deep', userId: ME, isActive: false }],
    ['a ban of another person', { serverId: 'deep', userId: 'ada', isActive: true }],
  ])('%s changes nothing', (_case, payload) => {
    const before = useServerStore.getState();
    send('ServerBanStateChanged', payload);
    expect(useServerStore.getState()).toBe(before);
  });

  it.each(['ServerRemoved', 'ServerBanStateChanged'])(
    '%s of the server whose voice room the user is in leaves voice and forgets the server',
    (event) => {
      Object.assign(session, { activeScope: 'channel', activeChannelId: 'lounge', activeConversationId: null });
      send(event, { serverId: 'deep', userId: ME, isActive: true });
      expect(voiceCalls).toContainEqual(['leaveVoiceChannel']);
      const servers = useServerStore.getState();
      expect(servers.servers.map((s) => s.id)).toEqual(['owls']);
      expect(servers).toMatchObject({ activeServerId: null, activeChannelId: null, activeTextChannelId: null });
      expect(servers.channels.deep).toBeUndefined();
    },
  );

  it('removing another server leaves voice and the active ids alone', () => {
    Object.assign(session, { activeScope: 'channel', activeChannelId: 'lounge', activeConversationId: null });
    send('ServerRemoved', { serverId: 'owls' });
    expect(voiceCalls).toEqual([]);
    expect(useServerStore.getState()).toMatchObject({ activeServerId: 'deep', activeChannelId: 'general' });
  });
});

describe('notifications', () => {
  it('lists a new notification, counts it and hands it to the desktop bridge', () => {
    send('NotificationCreated', rawNotification('n1'));
    const store = useNotificationStore.getState();
    expect(store.notifications.map((n) => [n.id, n.type, n.actorDisplayName])).toEqual([['n1', 'channelTag', 'Ada']]);
    expect(store.unreadCount).toBe(1);
    expect(shown).toEqual(['n1']);
  });

  it.each([
    ['by the user themselves', { actor: { userId: ME, displayName: 'Me' } }],
    ['for the channel on screen', { channelId: 'general' }],
    ['for the conversation on screen', { channelId: null, conversationId: 'dm', type: 'conversation_message_received' }],
  ])('a notification %s is never listed nor shown', (_case, fields) => {
    useConversationStore.getState().setActiveConversation('dm');
    send('NotificationCreated', rawNotification('n2', fields));
    expect(useNotificationStore.getState().notifications).toEqual([]);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(shown).toEqual([]);
  });

  it('applies the counts the service pushes', () => {
    send('NotificationCountsUpdated', {
      unreadCount: 4,
      channelTagCounts: [
        { channelId: 'general', count: 2 },
        { channelId: 'x', count: 0 },
      ],
    });
    expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 4, channelTagCounts: { general: 2 }, hydrated: true });
    send('NotificationCountsUpdated', { unreadCount: 'many', channelTagCounts: null });
    expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 0, channelTagCounts: {} });
  });
});

describe('voice', () => {
  const ada: VoiceParticipant = participantFromService({ userId: 'ada', displayName: 'Ada', avatarUrl: null });

  it.each([
    [
      'joins a channel the user is not in',
      'VoiceStateChanged',
      { action: 'joined', channelId: 'gaming', userId: 'ada', displayName: 'Ada' },
      [['upsertChannelParticipant', 'gaming', ada]],
    ],
    [
      'joins the user’s channel',
      'VoiceStateChanged',
      { action: 'joined', channelId: 'lounge', userId: 'ada', displayName: 'Ada' },
      [
        ['upsertChannelParticipant', 'lounge', ada],
        ['addParticipant', ada],
      ],
    ],
    [
      'leaves a channel the user is not in',
      'VoiceStateChanged',
      { action: 'left', channelId: 'gaming', userId: 'ada' },
      [['removeChannelParticipant', 'gaming', 'ada']],
    ],
    [
      'leaves the user’s channel',
      'VoiceStateChanged',
      { action: 'left', channelId: 'lounge', userId: 'ada' },
      [
        ['removeChannelParticipant', 'lounge', 'ada'],
        ['removeParticipant', 'ada'],
      ],
    ],
    [
      'joins a call, user in a channel',
      'ConversationVoiceStateChanged',
      { action: 'joined', conversationId: 'lounge', userId: 'ada', displayName: 'Ada' },
      [['upsertConversationParticipant', 'lounge', ada]],
    ],
  ])('somebody %s', (_case, event, payload, calls) => {
    Object.assign(session, { activeScope: 'channel', activeChannelId: 'lounge', activeConversationId: null });
    send(event, payload);
    expect(voiceCalls).toEqual(calls);
  });

  it('a participant without a display name is shown by id', () => {
    send('ConversationVoiceStateChanged', { action: 'joined', conversationId: 'dm', userId: 'ada' });
    expect(voiceCalls).toEqual([['upsertConversationParticipant', 'dm', participantFromService({ userId: 'ada' })]]);
    expect((voiceCalls[0][2] as VoiceParticipant).displayName).toBe('ada');
  });

  it('a forced move joins the target from the channel the user is in, and reports a failure', async () => {
    Object.assign(session, { activeScope: 'channel', activeChannelId: 'lounge', activeConversationId: null });
    send('VoiceChannelMoveRequested', { fromChannelId: 'gaming', toChannelId: 'lounge' });
    expect(joinVoiceChannel).not.toHaveBeenCalled();
    joinVoiceChannel.mockRejectedValueOnce(new Error('no room'));
    send('VoiceChannelMoveRequested', { fromChannelId: 'lounge', toChannelId: 'gaming' });
    expect(joinVoiceChannel).toHaveBeenCalledWith('gaming');
    await vi.waitFor(() => expect(toasts()).toEqual([['error', 'The voice channel could not be changed.']]));
    expect(warnings.some((line) => line.startsWith('[signalr] forced voice move failed'))).toBe(true);
  });

  it.each([
    [{ actorDisplayName: ' Ada ', conversationName: ' Weekend ' }, 'Ada is inviting you to voice chat for Weekend'],
    [{ actorDisplayName: '', conversationName: '' }, 'Unknown is inviting you to voice chat for voice chat'],
  ])('a ring shows an invitation (%o)', (fields, text) => {
    send('ConversationVoicePingReceived', { conversationId: 'dm', actorUserId: 'ada', ...fields });
    expect(toasts()).toEqual([['info', text]]);
    expect(voiceCalls).toEqual([['refreshConversationVoiceParticipants', 'dm']]);
  });

  it('the user’s own ring shows nothing', () => {
    send('ConversationVoicePingReceived', { conversationId: 'dm', actorUserId: ME, actorDisplayName: 'Me' });
    expect(toasts()).toEqual([]);
  });
});

it('a platform-wide revocation signs the user out', async () => {
  const reset = vi.fn();
  setSignOutSteps({ leave: [], reset: [{ name: 'probe', run: reset }] });
  try {
    send('PlatformAccessRevoked', {});
    await vi.waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
    expect(reset).toHaveBeenCalledOnce();
    expect(localStorage.getItem('user')).toBeNull();
  } finally {
    setSignOutSteps({ leave: [], reset: [] });
  }
});

describe('bad input', () => {
  const STATEFUL = () => [
    useChannelMessageStore.getState(),
    useConversationStore.getState(),
    useReadStateStore.getState(),
    useServerStore.getState(),
    useSocialStore.getState(),
    useNotificationStore.getState(),
    useConnectionStore.getState(),
  ];

  it.each(HUB_EVENT_NAMES.filter((event) => !['UserBlockUpdated', 'FriendshipUpdated', 'PlatformAccessRevoked'].includes(event)))(
    '%s without a usable payload is logged and dropped',
    (event) => {
      for (const payload of [undefined, null, 'text', 42, [], {}, { channelId: 7, conversationId: {}, serverId: null, userId: [] }]) {
        const before = STATEFUL();
        expect(() => send(event, payload)).not.toThrow();
        STATEFUL().forEach((state, i) => expect(state).toBe(before[i]));
      }
      expect(warnings.filter((line) => line.startsWith(`[realtime] dropped ${event}`))).toHaveLength(7);
      expect(voiceCalls).toEqual([]);
      expect(toasts()).toEqual([]);
    },
  );

  it('an event the client does not know is logged and dropped', () => {
    send('SomethingNew', { id: 1 });
    expect(warnings).toContain('[realtime] dropped unknown event SomethingNew');
  });
});
