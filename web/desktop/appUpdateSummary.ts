import { formatDate, translate, type Locale } from '../core/i18n';
import type { AppUpdateInfo } from './updater';

/**
 * "Published on {date}." (the date in the locale's long form, or the text as it came when it is no date)
 * and the trimmed notes, joined by a space; the fallback text when both are missing.
 */
export function appUpdateSummary(update: Pick<AppUpdateInfo, 'notes' | 'pubDate'>, locale: Locale): string {
  const parts: string[] = [];
  const published = update.pubDate?.trim();
  if (published) parts.push(translate(locale, 'settings.updates.publishedAt', { value: formatDate(published, undefined, locale) }));
  const notes = update.notes?.trim();
  if (notes) parts.push(notes);
  return parts.length > 0 ? parts.join(' ') : translate(locale, 'settings.updates.fallbackSummary');
}
