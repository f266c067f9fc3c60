import { useCallback, useMemo, useSyncExternalStore } from 'react';
import { preferencesStore, usePreferencesStore, type LocalePreference } from '../preferences/store';
import en from './locales/en';
import tr from './locales/tr';
import type { MessageParams, MessageValue, Messages } from './types';

export type { MessageParams, MessageValue, Messages } from './types';
export type Locale = 'en' | 'tr';
export type DateInput = Date | string | number;

export const dictionaries: Readonly<Record<Locale, Messages>> = { en, tr };

// ---- locale resolution ----------------------------------------------------

export function resolveSystemLocale(language: string | null | undefined): Locale {
  const normalised = (language ?? '').trim().toLowerCase();
  return normalised.startsWith('en') ? 'en' : 'tr';
}

export function resolveLocale(preference: LocalePreference, systemLanguage: string | null | undefined): Locale {
  if (preference === 'en' || preference === 'tr') return preference;
  return resolveSystemLocale(systemLanguage);
}

export function dateLocaleTag(locale: Locale): 'tr-TR' | 'en-US' {
  return locale === 'en' ? 'en-US' : 'tr-TR';
}

function systemLanguage(): string | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.language;
}

export function currentLocale(): Locale {
  return resolveLocale(preferencesStore.getState().localePreference, systemLanguage());
}

// ---- lookup ------------------------------------------------------------------

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function formatMessage(value: MessageValue, params: MessageParams = {}): string {
  if (typeof value === 'function') return value(params);
  return value.replace(PLACEHOLDER, (_, name: string) => {
    const param = params[name];
    return param === null || param === undefined ? '' : String(param);
  });
}

function lookup(locale: Locale, key: string): MessageValue | undefined {
  const own = dictionaries[locale];
  if (Object.prototype.hasOwnProperty.call(own, key)) return own[key];
  if (Object.prototype.hasOwnProperty.call(dictionaries.tr, key)) return dictionaries.tr[key];
  return undefined;
}

/** Whether the key has a text in the locale or in the Turkish fallback. */
export function hasMessage(key: string, locale: Locale = currentLocale()): boolean {
  return lookup(locale, key) !== undefined;
}

export function translate(locale: Locale, key: string, params?: MessageParams): string {
  const value = lookup(locale, key);
  return value === undefined ? key : formatMessage(value, params);
}

/** Non-reactive accessor: the locale of this very moment. */
export function t(key: string, params?: MessageParams): string {
  return translate(currentLocale(), key, params);
}

// ---- change propagation ------------------------------------------------------

function subscribeSystemLanguage(onChange: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  window.addEventListener('languagechange', onChange);
  return () => window.removeEventListener('languagechange', onChange);
}

/**
 * Calls the listener whenever the locale in use changes, whether by the
 * preference or by the system language. For code outside views (tray menu,
 * host glue) that has to re-send texts.
 */
export function subscribeLocale(listener: (locale: Locale) => void): () => void {
  let last = currentLocale();
  const check = () => {
    const next = currentLocale();
    if (next !== last) {
      last = next;
      listener(next);
    }
  };
  const unsubscribePreferences = preferencesStore.subscribe(check);
  const unsubscribeSystem = subscribeSystemLanguage(check);
  return () => {
    unsubscribePreferences();
    unsubscribeSystem();
  };
}

export interface I18n {
  locale: Locale;
  localePreference: LocalePreference;
  setLocalePreference: (preference: LocalePreference) => void;
  t: (key: string, params?: MessageParams) => string;
}

export function useI18n(): I18n {
  const localePreference = usePreferencesStore((state) => state.localePreference);
  const setLocalePreference = usePreferencesStore((state) => state.setLocalePreference);
  const language = useSyncExternalStore(subscribeSystemLanguage, systemLanguage, systemLanguage);
  const locale = resolveLocale(localePreference, language);
  const translateHere = useCallback((key: string, params?: MessageParams) => translate(locale, key, params), [locale]);
  return useMemo(
    () => ({ locale, localePreference, setLocalePreference, t: translateHere }),
    [locale, localePreference, setLocalePreference, translateHere],
  );
}

// ---- formatting ------------------------------------------------------------------

function cached<T>(cache: Map<string, T>, locale: Locale, options: object | undefined, make: () => T): T {
  const key = `${locale}|${options ? JSON.stringify(options) : ''}`;
  let value = cache.get(key);
  if (value === undefined) {
    value = make();
    cache.set(key, value);
  }
  return value;
}

const dateTimeFormats = new Map<string, Intl.DateTimeFormat>();
const numberFormats = new Map<string, Intl.NumberFormat>();
const relativeTimeFormats = new Map<string, Intl.RelativeTimeFormat>();
const collators = new Map<string, Intl.Collator>();

export function dateTimeFormat(locale: Locale, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  return cached(dateTimeFormats, locale, options, () => new Intl.DateTimeFormat(dateLocaleTag(locale), options));
}

export function numberFormat(locale: Locale, options?: Intl.NumberFormatOptions): Intl.NumberFormat {
  return cached(numberFormats, locale, options, () => new Intl.NumberFormat(dateLocaleTag(locale), options));
}

export function relativeTimeFormat(locale: Locale): Intl.RelativeTimeFormat {
  return cached(relativeTimeFormats, locale, undefined, () => new Intl.RelativeTimeFormat(dateLocaleTag(locale), { numeric: 'auto' }));
}

function collator(locale: Locale, options?: Intl.CollatorOptions): Intl.Collator {
  const merged: Intl.CollatorOptions = { sensitivity: 'base', numeric: true, ...options };
  return cached(collators, locale, merged, () => new Intl.Collator(dateLocaleTag(locale), merged));
}

/**
 * Makes the formatters a first view needs ahead (the collator that orders names, the relative day words and
 * the given date formats): each is made once per language and its first making loads the locale's data,
 * several milliseconds that are better spent while start-up waits for the service than while it draws.
 */
export function prepareFormatters(locale: Locale, dateFormats: readonly Intl.DateTimeFormatOptions[]): void {
  collator(locale);
  relativeTimeFormat(locale);
  for (const options of dateFormats) dateTimeFormat(locale, options);
}

function toDate(value: DateInput): Date | null {
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

const DEFAULT_DATE: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };
const DEFAULT_TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
const DEFAULT_DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };
const SHORT_DAY_MONTH: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short' };

function formatWith(value: DateInput, options: Intl.DateTimeFormatOptions, locale: Locale): string {
  const date = toDate(value);
  return date ? dateTimeFormat(locale, options).format(date) : String(value);
}

export function formatDate(value: DateInput, options: Intl.DateTimeFormatOptions = DEFAULT_DATE, locale: Locale = currentLocale()): string {
  return formatWith(value, options, locale);
}

export function formatTime(value: DateInput, options: Intl.DateTimeFormatOptions = DEFAULT_TIME, locale: Locale = currentLocale()): string {
  return formatWith(value, options, locale);
}

export function formatDateTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = DEFAULT_DATE_TIME,
  locale: Locale = currentLocale(),
): string {
  return formatWith(value, options, locale);
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions, locale: Locale = currentLocale()): string {
  // A whole number under a thousand reads the same in both languages; the formatter (whose first use loads the
  // locale's number data, several milliseconds while the workspace is first drawn) is left for the others.
  if (!options && Number.isInteger(value) && Math.abs(value) < 1000) return String(value);
  return numberFormat(locale, options).format(value);
}

/** Notification and activity times: "Just now", minutes, hours, days, then a short date. */
export function formatRelativeTime(value: DateInput, locale: Locale = currentLocale(), now: number = Date.now()): string {
  const date = toDate(value);
  if (!date) return translate(locale, 'notifications.time.justNow');
  const minutes = Math.round((date.getTime() - now) / 60_000);
  if (Math.abs(minutes) < 1) return translate(locale, 'notifications.time.justNow');
  const rtf = relativeTimeFormat(locale);
  if (Math.abs(minutes) < 60) return rtf.format(minutes, 'minute');
  const hours = Math.round(minutes / 60);
  if (Math.abs(hours) < 24) return rtf.format(hours, 'hour');
  const days = Math.round(hours / 24);
  if (Math.abs(days) < 7) return rtf.format(days, 'day');
  return dateTimeFormat(locale, SHORT_DAY_MONTH).format(date);
}

export function compareText(a: string, b: string, options?: Intl.CollatorOptions, locale: Locale = currentLocale()): number {
  return collator(locale, options).compare(a, b);
}

export function lowerCase(text: string, locale: Locale = currentLocale()): string {
  return text.toLocaleLowerCase(dateLocaleTag(locale));
}
