// The full date and time of a message, for the tooltip and for assistive technology: the timeline shows
// only hours and minutes and has no day separators. "Today" and "Yesterday" stand for the day when they apply.
import { dateLocaleTag, dateTimeFormat, relativeTimeFormat, type Locale } from '../../core/i18n';

const FULL_DATE: Intl.DateTimeFormatOptions = { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' };
/** The hours and minutes a message row shows. */
export const MESSAGE_ROW_TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
/** The date formats a message row uses (for `prepareFormatters`). */
export const MESSAGE_TIME_FORMATS: readonly Intl.DateTimeFormatOptions[] = [MESSAGE_ROW_TIME, FULL_DATE];

function dayWord(locale: Locale, days: 0 | -1): string {
  const word = relativeTimeFormat(locale).format(days, 'day');
  return word.charAt(0).toLocaleUpperCase(dateLocaleTag(locale)) + word.slice(1);
}

const dayStart = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

/**
 * "Today at 08:12", "Yesterday at 17:03" or "Monday, January 4, 2027 at 08:12" (by the locale and the
 * dictionary's `chat.time.full`); an unreadable time is given back as it is.
 */
export function fullMessageTime(
  value: string,
  locale: Locale,
  t: (key: string, params?: Record<string, string>) => string,
  now = new Date(),
): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  const days = Math.round((dayStart(date) - dayStart(now)) / 86_400_000);
  const day = days === 0 || days === -1 ? dayWord(locale, days) : dateTimeFormat(locale, FULL_DATE).format(date);
  return t('chat.time.full', { day, time: dateTimeFormat(locale, MESSAGE_ROW_TIME).format(date) });
}
