import { describe, expect, it } from 'vitest';
import { translate, type Locale } from '../../core/i18n';
import { fullMessageTime } from './messageTime';

const now = new Date(2027, 0, 4, 9, 30);
const local = (day: number, hour: number, minute: number) => new Date(2027, 0, day, hour, minute).toISOString();

describe('the full time of a message', () => {
  it.each<[Locale, string, string]>([
    ['en', local(4, 8, 12), 'Today at 08:12 AM'],
    ['en', local(3, 23, 59), 'Yesterday at 11:59 PM'],
    ['en', local(2, 17, 3), 'Saturday, January 2, 2027 at 05:03 PM'],
    ['tr', local(4, 8, 12), 'Bugün saat 08:12'],
    ['tr', local(3, 17, 3), 'Dün saat 17:03'],
    ['tr', local(1, 7, 5), '1 Ocak 2027 Cuma saat 07:05'],
    ['en', 'not a time', 'not a time'],
  ])('%s %s reads "%s"', (locale, value, expected) => {
    expect(fullMessageTime(value, locale, (key, params) => translate(locale, key, params), now)).toBe(expected);
  });
});
