import { describe, expect, it } from 'vitest';
import type { ConversationSummary } from '../../core/conversations/records';
import type { Member, Server } from '../../core/servers/records';
import type { Friend } from '../../core/social/records';
import {
  availableFriends,
  contactOf,
  conversationTitle,
  groupOwnerId,
  inboxMatches,
  inviteCodeOf,
  inviteState,
  lastMessagePreview,
  sharedServerLabel,
  shortPreview,
} from './socialLooks';

const t = (key: string) => `<${key}>`;
const member = (userId: string, displayName: string) => ({
  userId,
  username: userId,
  displayName,
  avatarUrl: null,
  status: 'online' as const,
});
const summary = (fields: Partial<ConversationSummary>): ConversationSummary => ({
  id: 'c1',
  type: 'direct',
  name: null,
  members: [],
  lastMessage: null,
  lastMessageAt: null,
  updatedAt: '2026-01-01T00:00:00Z',
  ...fields,
});
const server = (id: string, name: string): Server => ({
  id,
  name,
  ownerId: 'x',
  iconUrl: null,
  backgroundUrl: null,
  memberCount: 3,
  createdAt: '',
  currentUserPermissions: [],
});
const friend = (userId: string, displayName: string, status: Friend['status']): Friend => ({
  userId,
  username: userId,
  displayName,
  avatarUrl: null,
  status,
  directConversationId: null,
  friendsSince: '2026-01-01T00:00:00Z',
});

describe('conversation titles', () => {
  it.each([
    ['a set name, trimmed', summary({ type: 'group', name: '  Weekend  ', members: [member('me', 'Me')] }), 'Weekend'],
    ['the other person of a direct line', summary({ members: [member('me', 'Me'), member('ay', 'Ayla')] }), 'Ayla'],
    ['the only member when nobody else is listed', summary({ members: [member('me', 'Me')] }), 'Me'],
    ['the fallback of a direct line without members', summary({}), '<social.inbox.directFallback>'],
    ['the first three members of a group', summary({ type: 'group', members: ['A', 'B', 'C', 'D'].map((n) => member(n, n)) }), 'A, B, C'],
    ['the fallback of a group without members', summary({ type: 'group', name: '  ' }), '<social.inbox.groupFallback>'],
    [
      'member names with their hidden characters written out',
      summary({ type: 'group', members: [member('a', 'Ayla\u202Eabc'), member('b', 'B\u200Bob')] }),
      'Ayla[U+202E]abc, B[U+200B]ob',
    ],
    ['a set name likewise', summary({ type: 'group', name: 'Crew\u202E', members: [member('me', 'Me')] }), 'Crew[U+202E]'],
    ['the other person likewise', summary({ members: [member('me', 'Me'), member('ay', 'Ay\u2066la')] }), 'Ay[U+2066]la'],
  ])('%s', (_what, conversation, title) => {
    expect(conversationTitle(conversation, 'me', t)).toBe(title);
  });

  it('names the first member of a group its owner, and no owner for a direct line', () => {
    expect(groupOwnerId(summary({ type: 'group', members: [member('ay', 'Ayla'), member('me', 'Me')] }))).toBe('ay');
    expect(groupOwnerId(summary({ members: [member('ay', 'Ayla')] }))).toBeNull();
  });
});

describe('inbox previews and search', () => {
  it.each([
    ['short text', 'hello', 'hello'],
    ['white space collapsed and trimmed', '  a \n\n b\t c ', 'a b c'],
    ['exactly 56 characters', 'x'.repeat(56), 'x'.repeat(56)],
    ['57 characters: 55 and an ellipsis', 'y'.repeat(57), `${'y'.repeat(55)}…`],
    ['a cut that ends in a space drops it', `${'z'.repeat(54)} tail of the line`, `${'z'.repeat(54)}…`],
  ])('%s', (_what, text, preview) => {
    expect(shortPreview(text)).toBe(preview);
  });

  it('puts the author before the content, and nothing without a message', () => {
    expect(lastMessagePreview({ authorDisplayName: 'Ayla', content: ' see\nyou ' })).toBe('Ayla: see you');
    expect(lastMessagePreview(null)).toBeNull();
  });

  it('filters by kind and finds the search text in the title or the last message, in the locale lower case', () => {
    const last = { content: 'Pizza on FRIDAY' } as ConversationSummary['lastMessage'];
    const group = summary({ type: 'group', lastMessage: last });
    expect(inboxMatches(group, 'Weekend', 'all', '', 'en')).toBe(true);
    expect(inboxMatches(group, 'Weekend', 'direct', '', 'en')).toBe(false);
    expect(inboxMatches(group, 'Weekend', 'group', ' friday ', 'en')).toBe(true);
    expect(inboxMatches(group, 'Weekend', 'all', 'weekend pizza', 'en')).toBe(true);
    expect(inboxMatches(group, 'Weekend', 'all', 'sunday', 'en')).toBe(false);
    // Turkish lower case: "İ" is "i", "I" is "ı".
    expect(inboxMatches(summary({}), 'İZMİR', 'all', 'izmir', 'tr')).toBe(true);
    expect(inboxMatches(summary({}), 'IRMAK', 'all', 'irmak', 'tr')).toBe(false);
  });
});

describe('contacts', () => {
  const servers = [server('s1', 'Studio Nine'), server('s2', 'Deep Circuit'), server('s3', 'Night Owls'), server('s4', 'Alone')];
  const members: Record<string, Member[]> = Object.fromEntries(['s1', 's2', 's3'].map((id) => [id, [{ userId: 'ay' } as Member]]));

  it.each([
    [[], 'Ortak sunucu yok', 'Ortak sunucu yok'],
    [['Deep Circuit'], 'Deep Circuit', 'Deep Circuit'],
    [['A', 'B'], 'A ve B', 'A ve B'],
    [['A', 'B', 'C', 'D'], 'A, B +2', 'A, B +2'],
  ])('labels %j as %j (Turkish %j)', (names, english, turkish) => {
    expect(
      sharedServerLabel(
        names.map((name) => ({ name })),
        'en',
      ),
    ).toBe(english);
    expect(
      sharedServerLabel(
        names.map((name) => ({ name })),
        'tr',
      ),
    ).toBe(turkish);
  });

  it('lists the servers whose member lists hold the person by name, three as two names and "+1"', () => {
    const contact = contactOf(member('ay', 'Ayla'), { friends: [], servers, members, locale: 'en' });
    expect(contact.sharedServers.map((entry) => entry.name)).toEqual(['Deep Circuit', 'Night Owls', 'Studio Nine']);
    expect(contact.sharedServerLabel).toBe('Deep Circuit, Night Owls +1');
    expect(contact.isFriend).toBe(false);
  });

  it('takes the conversation and the date from the friend entry, and counts an unknown presence as offline', () => {
    const entry = { ...friend('ay', 'Ayla', 'online'), directConversationId: 'dm1' };
    const contact = contactOf({ ...member('ay', 'Ayla'), status: 'busy' }, { friends: [entry], servers: [], members: {}, locale: 'en' });
    expect(contact).toMatchObject({ isFriend: true, directConversationId: 'dm1', friendsSince: entry.friendsSince, status: 'online' });
    expect(contactOf({ ...member('jo', 'Jonas'), status: 'busy' }, { friends: [], servers: [], members: {}, locale: 'en' }).status).toBe(
      'offline',
    );
  });

  it('orders the available friends by presence and then by name', () => {
    const friends = [
      friend('a', 'Zed', 'offline'),
      friend('b', 'Mert', 'idle'),
      friend('c', 'ayla', 'online'),
      friend('d', 'Bora', 'online'),
      friend('e', 'Selin', 'dnd'),
    ];
    expect(availableFriends({ friends, servers: [], members: {}, locale: 'en' }).map((entry) => entry.displayName)).toEqual([
      'ayla',
      'Bora',
      'Mert',
      'Selin',
      'Zed',
    ]);
  });
});

describe('invites', () => {
  it.each([
    ['vesmaro-invite:deepcircuit', 'deepcircuit'],
    ['  vesmaro-invite:  abc123  ', 'abc123'],
    ['vesmaro-invite:', null],
    ['vesmaro-invite:   ', null],
    ['see vesmaro-invite:abc', null],
    ['vesmaro-invite:..', null],
    ['vesmaro-invite:.', null],
    ['vesmaro-invite:a/../b', null],
    ['vesmaro-invite:abc?x=1', null],
    ['hello', null],
  ])('%j carries %j', (content, code) => {
    expect(inviteCodeOf(content)).toBe(code);
  });

  const now = Date.parse('2026-06-01T12:00:00Z');
  it.each([
    ['expired', { expiresAt: '2026-06-01T11:59:59Z', maxUses: null, useCount: 0 }, 'expired'],
    ['expired wins over used up', { expiresAt: '2026-05-01T00:00:00Z', maxUses: 1, useCount: 1 }, 'expired'],
    ['used up', { expiresAt: null, maxUses: 25, useCount: 25 }, 'maxUsesReached'],
    ['24 hours', { expiresAt: '2026-06-02T12:00:00Z', maxUses: 25, useCount: 3 }, 'temporary'],
    ['permanent', { expiresAt: null, maxUses: null, useCount: 100 }, 'permanent'],
  ])('%s', (_what, invite, state) => {
    expect(inviteState(invite, now)).toBe(state);
  });
});
