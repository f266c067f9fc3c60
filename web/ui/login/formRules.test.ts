import { describe, expect, it } from 'vitest';
import {
  checkDisplayName,
  checkEmail,
  checkPassword,
  checkUsername,
  normalizeUsernameInput,
  validateLoginForm,
  type LoginValues,
} from './formRules';

describe('user name', () => {
  it.each([
    ['valid plain', 'alex', null],
    ['valid with each separator', 'a.b-c_d9', null],
    ['capitals lower-cased as typed', 'Alex_Playing', null],
    ['shortest allowed', 'abc', null],
    ['longest allowed', 'a'.repeat(32), null],
    ['double separator', 'alex__playing', 'pattern'],
    ['separator pair of two kinds', 'alex.-playing', 'pattern'],
    ['trailing separator', 'alex_', 'pattern'],
    ['leading separator', '.alex', 'pattern'],
    ['non-English letter', 'çağrı', 'pattern'],
    ['inner space', 'al ex', 'pattern'],
    ['too short', 'ab', 'tooShort'],
    ['too long', 'a'.repeat(33), 'tooLong'],
    ['empty', '', 'required'],
  ])('%s: %j', (_name, typed, expected) => {
    expect(checkUsername(normalizeUsernameInput(typed))).toBe(expected);
  });

  it('keeps the typed text apart from its case', () => {
    expect(normalizeUsernameInput('Alex.PLAYING')).toBe('alex.playing');
  });
});

describe('other fields', () => {
  it.each([
    ['display name empty is fine', checkDisplayName, '', null],
    ['display name of 64', checkDisplayName, 'x'.repeat(64), null],
    ['display name of 65', checkDisplayName, 'x'.repeat(65), 'tooLong'],
    ['email valid', checkEmail, 'alex@example.com', null],
    ['email without domain', checkEmail, 'alex@', 'email'],
    ['email missing', checkEmail, '  ', 'required'],
    ['password of 8', checkPassword, '12345678', null],
    ['password of 7', checkPassword, '1234567', 'tooShort'],
    ['password missing', checkPassword, '', 'required'],
  ] as const)('%s', (_name, check, value, expected) => {
    expect(check(value)).toBe(expected);
  });
});

describe('whole form', () => {
  const empty: LoginValues = { username: '', displayName: '', email: '', identifier: '', password: '' };

  it('checks only the fields of the mode, in order', () => {
    expect(validateLoginForm('login', { ...empty, username: 'x' })).toEqual([
      { field: 'identifier', problem: 'required' },
      { field: 'password', problem: 'required' },
    ]);
    expect(validateLoginForm('register', { ...empty, identifier: 'demo', password: 'short' })).toEqual([
      { field: 'username', problem: 'required' },
      { field: 'email', problem: 'required' },
      { field: 'password', problem: 'tooShort' },
    ]);
  });

  it('passes complete forms', () => {
    expect(validateLoginForm('login', { ...empty, identifier: 'demo', password: 'vesmaro-demo' })).toEqual([]);
    expect(
      validateLoginForm('register', {
        ...empty,
        username: 'new.user',
        email: 'new@example.com',
        password: 'long enough',
      }),
    ).toEqual([]);
  });
});
