// The time-out dialog's choices and the request it sends.
import type { MemberTimeoutInput } from '../../core/api/modules/servers';

export interface TimeoutPreset {
  value: string;
  labelKey: string;
  /** Minutes; null for the custom end. */
  minutes: number | null;
}

export const TIMEOUT_PRESETS: readonly TimeoutPreset[] = [
  { value: '30', labelKey: 'moderation.timeoutPreset.30m', minutes: 30 },
  { value: '60', labelKey: 'moderation.timeoutPreset.1h', minutes: 60 },
  { value: '360', labelKey: 'moderation.timeoutPreset.6h', minutes: 360 },
  { value: '1440', labelKey: 'moderation.timeoutPreset.24h', minutes: 1440 },
  { value: '4320', labelKey: 'moderation.timeoutPreset.3d', minutes: 4320 },
  { value: '10080', labelKey: 'moderation.timeoutPreset.7d', minutes: 10080 },
  { value: 'custom', labelKey: 'moderation.timeoutPreset.custom', minutes: null },
];

export const DEFAULT_TIMEOUT_PRESET = '60';

const pad = (value: number) => String(value).padStart(2, '0');

/** A time as the value of a local date-and-time field ("2026-12-15T18:05"). */
export function localDateTimeValue(time: number): string {
  const date = new Date(time);
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/**
 * The request for the chosen preset (or the custom end, read as local time) and reason; null when the
 * duration is not valid: a preset that is not a positive whole number of minutes, or a custom end that is
 * not a time in the future.
 */
export function timeoutRequest(preset: string, customEnd: string, reason: string, now = Date.now()): MemberTimeoutInput | null {
  const trimmed = reason.trim() || null;
  if (preset === 'custom') {
    // A local date-and-time value without a zone is read as local time.
    const end = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?$/.test(customEnd) ? new Date(customEnd).getTime() : NaN;
    if (!Number.isFinite(end) || end <= now) return null;
    return { durationMinutes: null, untilUtc: new Date(end).toISOString(), reason: trimmed };
  }
  const minutes = Number(preset);
  if (!/^\d+$/.test(preset) || !Number.isSafeInteger(minutes) || minutes <= 0) return null;
  return { durationMinutes: minutes, untilUtc: null, reason: trimmed };
}

/** Whether a member's time-out lies in the future. */
export function isTimedOut(timedOutUntil: string | null | undefined, now = Date.now()): boolean {
  if (!timedOutUntil) return false;
  const end = Date.parse(timedOutUntil);
  return Number.isFinite(end) && end > now;
}
