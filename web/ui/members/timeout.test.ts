import { describe, expect, it } from 'vitest';
import { isTimedOut, localDateTimeValue, TIMEOUT_PRESETS, timeoutRequest } from './timeout';

const NOW = new Date(2026, 11, 15, 18, 0).getTime();

describe('time-out requests', () => {
  it('sends each preset as minutes and the trimmed reason, or null without one', () => {
    expect(TIMEOUT_PRESETS.map((preset) => preset.value)).toEqual(['30', '60', '360', '1440', '4320', '10080', 'custom']);
    expect(timeoutRequest('60', '', '  spam  ', NOW)).toEqual({ durationMinutes: 60, untilUtc: null, reason: 'spam' });
    expect(timeoutRequest('10080', '', '   ', NOW)).toEqual({ durationMinutes: 10080, untilUtc: null, reason: null });
  });

  it('sends a custom end as the local time in ISO 8601', () => {
    const end = localDateTimeValue(NOW + 90 * 60_000);
    expect(timeoutRequest('custom', end, '', NOW)).toEqual({
      durationMinutes: null,
      untilUtc: new Date(NOW + 90 * 60_000).toISOString(),
      reason: null,
    });
  });

  it.each([
    ['a custom end in the past', 'custom', localDateTimeValue(NOW - 60_000)],
    ['a custom end of now', 'custom', localDateTimeValue(NOW)],
    ['an empty custom end', 'custom', ''],
    ['a custom end that is no time', 'custom', 'tomorrow'],
    ['zero minutes', '0', ''],
    ['a fraction of minutes', '1.5', ''],
    ['negative minutes', '-30', ''],
  ])('refuses %s', (_name, preset, end) => {
    expect(timeoutRequest(preset, end, '', NOW)).toBeNull();
  });

  it('counts a member as timed out only while the end lies ahead', () => {
    expect(isTimedOut(new Date(NOW + 1000).toISOString(), NOW)).toBe(true);
    expect(isTimedOut(new Date(NOW - 1000).toISOString(), NOW)).toBe(false);
    expect(isTimedOut(null, NOW)).toBe(false);
    expect(isTimedOut('garbage', NOW)).toBe(false);
  });
});
