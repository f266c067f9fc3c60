import { describe, expect, it } from 'vitest';
import type { Command, Member, Role } from '../../core/servers/records';
import { mentionSuggestions } from './mentionSuggestions';
import { acceptFiles, MAX_ATTACHMENT_BYTES } from './pendingAttachments';
import { applyCommand, commandQuery, commandSuggestions, commandSyntax, commandWord, isAmbiguous, resolveCommand } from './slashCommands';

const member = (userId: string, displayName: string, extra: Partial<Member> = {}) =>
  ({ userId, username: displayName.toLowerCase(), displayName, nickname: null, mentionsEnabled: true, roleIds: [], ...extra }) as Member;
const role = (id: string, name: string, position: number, extra: Partial<Role> = {}) =>
  ({ id, name, position, colorHex: null, mentionable: true, isSystemDefault: false, ...extra }) as Role;

describe('mention suggestions', () => {
  const members = [
    member('me', 'Me Myself'),
    member('u1', 'Ayla'),
    member('u2', 'Ahmet', { nickname: 'Zed' }),
    member('u3', 'Aaron', { mentionsEnabled: false }),
    member('u4', 'Bora', { username: 'alpha' }),
  ];
  const roles = Array.from({ length: 10 }, (_, i) => role(`r${i}`, `A-role ${i}`, i)).concat([
    role('everyone', '@everyone', 0, { isSystemDefault: true }),
    role('quiet', 'Apex', 50, { mentionable: false }),
  ]);

  it('with an at sign alone suggests roles only, at most eight, highest first', () => {
    const { users, roles: found } = mentionSuggestions('', members, roles, 'me', 'en');
    expect(users).toEqual([]);
    expect(found.map((r) => r.id)).toEqual(['r9', 'r8', 'r7', 'r6', 'r5', 'r4', 'r3', 'r2']);
  });

  it('with one letter suggests matching members by nickname, display or user name, and at most five roles', () => {
    const { users, roles: found } = mentionSuggestions('a', members, roles, 'me', 'en');
    expect(users.map((m) => m.userId)).toEqual(['u1', 'u4', 'u2']);
    expect(found).toHaveLength(5);
  });

  it('compares in the locale lower case', () => {
    const turkish = [member('u9', 'İlkay')];
    expect(mentionSuggestions('i', turkish, [], null, 'tr').users).toHaveLength(1);
  });
});

describe('slash commands', () => {
  const command = (id: string, name: string, bot: string, options: Command['options'] = [], description = '') =>
    ({ id, name, botDisplayName: bot, botAvatarUrl: null, description, options }) as Command;
  const commands = [
    command('c1', 'roll', 'Vesmaro Bot', [{ name: 'sides', required: false }], 'Roll a die'),
    command('c2', 'poll', 'Vesmaro Bot', [{ name: 'question', required: true }], 'Start a poll'),
    command('c3', 'ping', 'Bot A'),
    command('c4', 'ping', 'Bot B'),
    command('c5', 'help', 'Vesmaro Bot', [], 'Lists the commands to roll with'),
  ];

  it('finds the command word only at the start', () => {
    expect(commandWord('  /Roll 20')).toEqual({ start: 3, end: 7, name: 'roll' });
    expect(commandWord('say /roll')).toBeNull();
    expect(commandQuery('/ro 20', 3)).toBe('ro');
    expect(commandQuery('/ro 20', 5)).toBeNull();
  });

  it('orders names beginning with the query first, then by name and bot', () => {
    expect(commandSuggestions(commands, 'rol', 'en').map((c) => c.id)).toEqual(['c1', 'c5']);
    expect(commandSuggestions(commands, '', 'en').map((c) => c.id)).toEqual(['c5', 'c3', 'c4', 'c2', 'c1']);
    expect(commandSuggestions(commands, 'bot b', 'en').map((c) => c.id)).toEqual(['c4']);
  });

  it('writes the syntax with required and optional options', () => {
    expect(
      commandSyntax({
        name: 'poll',
        options: [
          { name: 'question', required: true },
          { name: 'when', required: false },
        ],
      }),
    ).toBe('/poll <question> [when]');
  });

  it('applies a command with one space after its name', () => {
    expect(applyCommand('/ro', { name: 'roll' })).toEqual({ text: '/roll ', caret: 6 });
    expect(applyCommand('/ro 20', { name: 'roll' })).toEqual({ text: '/roll 20', caret: 6 });
  });

  it('refuses a name two bots share until one is chosen', () => {
    expect(isAmbiguous('ping', null, commands)).toBe(true);
    expect(resolveCommand('ping', null, commands)).toBeNull();
    expect(isAmbiguous('ping', commands[3], commands)).toBe(false);
    expect(resolveCommand('ping', commands[3], commands)?.id).toBe('c4');
    expect(resolveCommand('roll', commands[3], commands)?.id).toBe('c1');
    expect(resolveCommand('nothing', null, commands)).toBeNull();
  });
});

describe('acceptFiles', () => {
  const file = (name: string, size: number) => ({ name, size });

  it('takes exactly 25 MB, refuses one byte more and empty or nameless files', () => {
    const { accepted, refused } = acceptFiles(0, [
      file('max.bin', MAX_ATTACHMENT_BYTES),
      file('over.bin', MAX_ATTACHMENT_BYTES + 1),
      file('empty.txt', 0),
      file('  ', 10),
    ]);
    expect(accepted.map((f) => f.name)).toEqual(['max.bin']);
    expect(refused).toBe(3);
  });

  it('takes five of seven files and reports two', () => {
    const { accepted, refused } = acceptFiles(
      0,
      Array.from({ length: 7 }, (_, i) => file(`f${i}`, 1)),
    );
    expect(accepted).toHaveLength(5);
    expect(refused).toBe(2);
    expect(acceptFiles(4, [file('a', 1), file('b', 1)]).accepted).toHaveLength(1);
  });
});
