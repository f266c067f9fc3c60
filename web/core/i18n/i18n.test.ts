import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { preferencesStore } from '../preferences/store';
import {
  compareText,
  currentLocale,
  formatDate,
  formatMessage,
  formatNumber,
  formatRelativeTime,
  lowerCase,
  resolveLocale,
  resolveSystemLocale,
  subscribeLocale,
  t,
  translate,
  useI18n,
} from './index';

// Small fixture dictionaries, so these cases do not depend on the real texts.
vi.mock('./locales/en', () => ({
  default: {
    'fixture.both': 'English',
    'fixture.placeholders': '{name} has {count} new {missing}',
    'fixture.count': (p: Record<string, unknown>) => `${p.count ?? 0} members`,
    'notifications.time.justNow': 'Just now',
  },
}));
vi.mock('./locales/tr', () => ({
  default: {
    'fixture.both': 'Türkçe',
    'fixture.placeholders': '{name} {count} yeni {missing}',
    'fixture.count': (p: Record<string, unknown>) => `${p.count ?? 0} üye`,
    'fixture.turkishOnly': 'Yalnızca Türkçe',
    'notifications.time.justNow': 'Az önce',
  },
}));

let systemLanguage = 'en-US';
beforeEach(() => {
  vi.spyOn(navigator, 'language', 'get').mockImplementation(() => systemLanguage);
});
afterEach(() => {
  systemLanguage = 'en-US';
  preferencesStore.getState().setLocalePreference('system');
  vi.restoreAllMocks();
});

function changeSystemLanguage(language: string) {
  systemLanguage = language;
  window.dispatchEvent(new Event('languagechange'));
}

describe('locale resolution', () => {
  it.each([
    { language: 'en-GB', locale: 'en' },
    { language: '  EN ', locale: 'en' },
    { language: 'de-DE', locale: 'tr' },
    { language: 'tr', locale: 'tr' },
    { language: '', locale: 'tr' },
    { language: undefined, locale: 'tr' },
  ])('system language "$language" gives $locale', ({ language, locale }) => {
    expect(resolveSystemLocale(language)).toBe(locale);
    expect(resolveLocale('system', language)).toBe(locale);
  });

  it('takes an explicit preference over the system language', () => {
    expect(resolveLocale('en', 'tr-TR')).toBe('en');
    expect(resolveLocale('tr', 'en-US')).toBe('tr');
  });
});

describe('lookup', () => {
  it.each([
    { locale: 'en', key: 'fixture.both', text: 'English' },
    { locale: 'en', key: 'fixture.turkishOnly', text: 'Yalnızca Türkçe' },
    { locale: 'en', key: 'fixture.nowhere', text: 'fixture.nowhere' },
    { locale: 'tr', key: 'fixture.both', text: 'Türkçe' },
  ] as const)('$locale $key reads "$text"', ({ locale, key, text }) => {
    expect(translate(locale, key)).toBe(text);
  });

  it('fills placeholders, leaving missing ones empty, and calls function values with defaults', () => {
    expect(translate('en', 'fixture.placeholders', { name: 'Ada', count: 3 })).toBe('Ada has 3 new ');
    expect(translate('en', 'fixture.count')).toBe('0 members');
    expect(formatMessage('{a}{b}{a}', { a: 1, b: null })).toBe('11');
  });

  it('keeps a text made before a language change as it was', () => {
    preferencesStore.getState().setLocalePreference('en');
    const toast = t('fixture.both');
    preferencesStore.getState().setLocalePreference('tr');
    expect([toast, t('fixture.both')]).toEqual(['English', 'Türkçe']);
  });
});

describe('propagation', () => {
  it('renders again on a preference change and on a system language change while following the system', () => {
    const { result } = renderHook(() => useI18n());
    expect(result.current.locale).toBe('en');
    expect(result.current.t('fixture.both')).toBe('English');

    act(() => result.current.setLocalePreference('tr'));
    expect(result.current).toMatchObject({ locale: 'tr', localePreference: 'tr' });
    expect(result.current.t('fixture.both')).toBe('Türkçe');

    act(() => result.current.setLocalePreference('system'));
    act(() => changeSystemLanguage('de-DE'));
    expect(result.current.locale).toBe('tr');
    act(() => changeSystemLanguage('en-AU'));
    expect(result.current.t('fixture.both')).toBe('English');
  });

  it('tells non-view code when the locale in use changes, and only then', () => {
    const seen: string[] = [];
    const stop = subscribeLocale((locale) => seen.push(locale));
    changeSystemLanguage('tr-TR');
    preferencesStore.getState().setLocalePreference('tr');
    preferencesStore.getState().setLocalePreference('en');
    stop();
    preferencesStore.getState().setLocalePreference('tr');
    expect(seen).toEqual(['tr', 'en']);
    expect(currentLocale()).toBe('tr');
  });
});

describe('formatting', () => {
  it.each([
    { locale: 'tr', text: 'I', lower: 'ı' },
    { locale: 'en', text: 'I', lower: 'i' },
    { locale: 'tr', text: 'İSTANBUL', lower: 'istanbul' },
  ] as const)('lower-cases $text under $locale as $lower', ({ locale, text, lower }) => {
    expect(lowerCase(text, locale)).toBe(lower);
  });

  it('orders digit runs by number and ignores case and accents', () => {
    expect(['item10', 'item9', 'Item1'].sort((a, b) => compareText(a, b, undefined, 'en'))).toEqual(['Item1', 'item9', 'item10']);
    expect(compareText('resume', 'RÉSUMÉ', undefined, 'en')).toBe(0);
  });

  const now = Date.UTC(2026, 5, 15, 12, 0, 0);
  const minutes = (m: number) => new Date(now + m * 60_000);

  it.each([
    { name: '59.4 minutes ago', value: minutes(-59.4), text: '59 minutes ago' },
    { name: '59.6 minutes ago', value: minutes(-59.6), text: '1 hour ago' },
    { name: '23.5 hours ahead', value: minutes(23.5 * 60), text: 'tomorrow' },
    { name: '24 hours ago', value: minutes(-24 * 60), text: 'yesterday' },
    { name: '20 seconds ahead', value: minutes(0.33), text: 'Just now' },
    { name: 'three days ago', value: minutes(-3 * 24 * 60), text: '3 days ago' },
    { name: 'ten days ago', value: minutes(-10 * 24 * 60), text: 'Jun 05' },
    { name: 'an invalid date', value: 'not a date', text: 'Just now' },
  ])('relative time for $name', ({ value, text }) => {
    expect(formatRelativeTime(value, 'en', now)).toBe(text);
  });

  it('uses the Turkish phrasing and leaves an invalid date as its own text', () => {
    expect(formatRelativeTime(minutes(23.5 * 60), 'tr', now)).toBe('yarın');
    expect(formatDate('2026-06-15T12:00:00Z', undefined, 'tr')).toBe('15 Haziran 2026');
    expect(formatDate('someday', undefined, 'en')).toBe('someday');
  });
});

describe('numbers', () => {
  it.each([-1234, -999, -5, 0, 7, 42, 999, 1000, 12345, 1234567, 2.5, -0.75])(
    '%s reads as the locale formats it, in both languages',
    (value) => {
      for (const [locale, tag] of [
        ['en', 'en-US'],
        ['tr', 'tr-TR'],
      ] as const) {
        expect(formatNumber(value, undefined, locale)).toBe(new Intl.NumberFormat(tag).format(value));
      }
    },
  );
});
