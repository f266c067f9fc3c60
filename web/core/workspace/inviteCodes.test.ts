import { afterEach, describe, expect, it } from 'vitest';
import { inviteLink, parseInviteCode } from './inviteCodes';

describe('parseInviteCode', () => {
  it.each([
    ['nightowls', 'nightowls'],
    ['  nightowls \n', 'nightowls'],
    ['https://vesmaro.test/en/invite/AbC123', 'AbC123'],
    ['https://vesmaro.test/tr/INVITE/AbC123/', 'AbC123'],
    ['https://vesmaro.test/en/invite/code9?ref=x#top', 'code9'],
    ['vesmaro://invite/xyz', 'xyz'],
    ['https://vesmaro.test/en/invite/', 'https://vesmaro.test/en/invite/'],
    ['', ''],
  ])('%j gives %j', (input, code) => {
    expect(parseInviteCode(input)).toBe(code);
  });
});

describe('inviteLink', () => {
  afterEach(() => {
    delete window.__VESMARO_CONFIG__;
  });

  it('joins the web origin, the locale and the code', () => {
    window.__VESMARO_CONFIG__ = { webOrigin: 'https://chat.example.test/' };
    expect(inviteLink('nightowls', 'tr')).toBe('https://chat.example.test/tr/invite/nightowls');
    expect(parseInviteCode(inviteLink('deepcircuit', 'en'))).toBe('deepcircuit');
  });
});
