import { describe, expect, it } from 'vitest';
import type { Member, Role } from '../../core/servers/records';
import type { MentionDirectory } from './mentionTokens';
import { isUnreadRecent, replyPreview, showsHeader, type UnreadMarkers } from './messageRules';

const at = (seconds: number) => new Date(Date.UTC(2026, 0, 1, 12, 0, 0) + seconds * 1000).toISOString();

describe('showsHeader', () => {
  it.each([
    ['first message', undefined, { authorId: 'a', createdAt: at(0) }, true],
    ['same author 300 s later', { authorId: 'a', createdAt: at(0) }, { authorId: 'a', createdAt: at(300) }, false],
    ['same author 301 s later', { authorId: 'a', createdAt: at(0) }, { authorId: 'a', createdAt: at(301) }, true],
    ['other author at once', { authorId: 'a', createdAt: at(0) }, { authorId: 'b', createdAt: at(1) }, true],
    ['unreadable time', { authorId: 'a', createdAt: 'soon' }, { authorId: 'a', createdAt: at(1) }, true],
  ])('%s', (_name, previous, message, expected) => {
    expect(showsHeader(previous, message)).toBe(expected);
  });
});

describe('isUnreadRecent', () => {
  const markers: UnreadMarkers = { currentUserId: 'me', joinedAt: at(-1000), firstUnreadMessageId: 'm5', firstUnreadAt: at(50) };
  it.each([
    ['the first unread message', { id: 'm5', authorId: 'x', createdAt: at(50) }, markers, true],
    ['a later message', { id: 'm6', authorId: 'x', createdAt: at(51) }, markers, true],
    ['an earlier message', { id: 'm4', authorId: 'x', createdAt: at(49) }, markers, false],
    ['own message', { id: 'm6', authorId: 'me', createdAt: at(60) }, markers, false],
    ['older than the join', { id: 'm6', authorId: 'x', createdAt: at(60) }, { ...markers, joinedAt: at(70) }, false],
    ['join time unknown', { id: 'm6', authorId: 'x', createdAt: at(60) }, { ...markers, joinedAt: null }, true],
    ['invalid time', { id: 'm5', authorId: 'x', createdAt: 'nope' }, markers, false],
    ['no markers', { id: 'm6', authorId: 'x', createdAt: at(60) }, { ...markers, firstUnreadMessageId: null, firstUnreadAt: null }, false],
  ])('%s', (_name, message, given, expected) => {
    expect(isUnreadRecent(message, given)).toBe(expected);
  });
});

describe('replyPreview', () => {
  const id = (n: number) => `00000000-0000-0000-0000-${String(n).padStart(12, '0')}`;
  const directory: MentionDirectory = {
    members: [{ userId: id(1), nickname: 'Selo', displayName: 'Selin', roleIds: [] } as unknown as Member],
    roles: [{ id: id(2), name: 'Crew', colorHex: null } as unknown as Role],
    userFallback: 'mention',
    roleFallback: 'role',
  };

  it('shows mentions by label, on one line, cut to 72 characters', () => {
    const text = `hey <@${id(1)}>\n\n and <@&${id(2)}>   and <@${id(9)}> ` + 'x'.repeat(100);
    const preview = replyPreview({ content: text, isDeleted: false }, directory)!;
    expect(preview.startsWith('hey @Selo and @Crew and @mention x')).toBe(true);
    expect(preview).toHaveLength(72);
  });

  it('has no text for a deleted message', () => {
    expect(replyPreview({ content: 'gone', isDeleted: true }, directory)).toBeNull();
  });
});
