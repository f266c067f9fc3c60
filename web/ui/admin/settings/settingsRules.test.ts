import { describe, expect, it } from 'vitest';
import type { Permission } from '../../../core/servers/permissions';
import {
  emojiNameProblem,
  EMOJI_IMAGE_TYPES,
  imageFileProblem,
  inviteLifetimeText,
  isAnimatedEmojiFile,
  normalizeEmojiName,
  openingTab,
  SERVER_IMAGE_TYPES,
  visibleTabs,
} from './settingsRules';

const server = (permissions: Permission[]) => ({ ownerId: 'owner', currentUserPermissions: permissions });

describe('settings tabs by permission', () => {
  it.each<[string, Permission[], string, string[], string]>([
    ['only CreateInvites', ['CreateInvites'], 'me', ['invites'], 'invites'],
    ['the owner', [], 'owner', ['general', 'permissions', 'roles', 'emojis', 'moderation', 'bans', 'invites'], 'general'],
    [
      'an administrator',
      ['Administrator'],
      'me',
      ['general', 'permissions', 'roles', 'emojis', 'moderation', 'bans', 'invites'],
      'general',
    ],
    ['a moderator', ['KickMembers', 'CreateInvites'], 'me', ['moderation', 'bans', 'invites'], 'moderation'],
    ['roles and emojis', ['ManageRoles', 'ManageCustomEmoji'], 'me', ['roles', 'emojis', 'moderation', 'bans'], 'roles'],
    ['nothing', ['SendMessages'], 'me', [], 'general'],
  ])('%s', (_name, permissions, userId, tabs, opening) => {
    const visible = visibleTabs(server(permissions), userId);
    expect(visible).toEqual(tabs);
    expect(openingTab(visible)).toBe(opening);
  });
});

describe('invite lifetime', () => {
  const now = Date.parse('2026-01-01T12:00:00Z');
  const inMs = (ms: number) => new Date(now + ms).toISOString();
  it.each<[string, string | null, string]>([
    ['no expiry', null, 'Permanent'],
    ['past', inMs(-1000), 'Expired'],
    ['90 minutes', inMs(90 * 60_000), '1h 30m left'],
    ['25 hours', inMs(25 * 3_600_000), '1d 1h left'],
    ['30 seconds', inMs(30_000), '1m left'],
    ['59 minutes and a second rounds up to an hour', inMs(59 * 60_000 + 1000), '1h 0m left'],
  ])('%s', (_name, expiresAt, text) => {
    expect(inviteLifetimeText(expiresAt, now)).toBe(text);
  });
});

describe('files and emoji names', () => {
  it.each<[string, { name: string; type: string; size: number }, readonly string[], string | null]>([
    ['a PNG icon', { name: 'a.png', type: 'image/png', size: 10 }, SERVER_IMAGE_TYPES, null],
    [
      'a text file as icon',
      { name: 'notes.txt', type: 'text/plain', size: 10 },
      SERVER_IMAGE_TYPES,
      'This file is not an image of an accepted type.',
    ],
    ['a GIF as icon', { name: 'a.gif', type: 'image/gif', size: 10 }, SERVER_IMAGE_TYPES, 'This file is not an image of an accepted type.'],
    ['no type, image extension', { name: 'A.JPG', type: '', size: 10 }, SERVER_IMAGE_TYPES, null],
    [
      'a 30 MB banner',
      { name: 'big.png', type: 'image/png', size: 30 * 1024 * 1024 },
      SERVER_IMAGE_TYPES,
      'The file is larger than 25 MB.',
    ],
    ['a GIF emoji', { name: 'a.gif', type: 'image/gif', size: 10 }, EMOJI_IMAGE_TYPES, null],
  ])('%s', (_name, file, types, problem) => {
    expect(imageFileProblem(file, types)).toBe(problem);
  });

  it('marks an emoji animated by GIF type or a .gif name in any case', () => {
    expect(isAnimatedEmojiFile({ name: 'PARTY.GIF', type: '' })).toBe(true);
    expect(isAnimatedEmojiFile({ name: 'x', type: 'image/gif' })).toBe(true);
    expect(isAnimatedEmojiFile({ name: 'still.png', type: 'image/png' })).toBe(false);
  });

  it.each<[string, string, string | null]>([
    ['Party Time', 'party_time', null],
    ['Big-Smile', 'big_smile', null],
    ['ok', 'ok', null],
    ['x', 'x', 'Emoji names are 2 to 32 lower-case letters, digits or underscores.'],
    ['çay', 'çay', 'Emoji names are 2 to 32 lower-case letters, digits or underscores.'],
    ['a'.repeat(40), 'a'.repeat(32), null],
  ])('%j becomes %j', (typed, normalized, problem) => {
    expect(normalizeEmojiName(typed)).toBe(normalized);
    expect(emojiNameProblem(normalized, 'serverSettings.emojis.nameRequired')).toBe(problem);
  });

  it('a blank name asks for one', () => {
    expect(emojiNameProblem('  ', 'serverSettings.emojis.nameRequired')).toBe('An emoji name is required.');
  });
});
