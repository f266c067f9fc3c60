import { describe, expect, it } from 'vitest';
import { bannerState } from './connectionBanner';
import { hubBadgeLook } from './hubBadge';

describe('hub badge', () => {
  it.each([
    ['disconnected', 40, 4, true, 'Ping • bağlantı yok'],
    ['error', null, 4, true, 'Ping • bağlantı yok'],
    ['connecting', null, 0, false, 'Ping • bağlanıyor'],
    ['connected', null, 3, false, 'Ping'],
    ['connected', 0, 4, false, 'Ping • 0 ms'],
    ['connected', 80, 4, false, 'Ping • 80 ms'],
    ['connected', 81, 3, false, 'Ping • 81 ms'],
    ['connected', 140, 3, false, 'Ping • 140 ms'],
    ['connected', 220, 2, false, 'Ping • 220 ms'],
    ['connected', 221, 1, false, 'Ping • 221 ms'],
  ] as const)('%s with %s ms: %d bars', (status, latency, bars, offline, tooltip) => {
    expect(hubBadgeLook(status, latency)).toEqual({ bars, offline, tooltip });
  });
});

describe('connection banner', () => {
  it.each([
    ['connected', true, false, 'hidden'],
    ['connecting', false, false, 'hidden'],
    ['connecting', false, true, 'reconnecting'],
    ['connecting', true, false, 'reconnecting'],
    ['disconnected', false, false, 'lost'],
    ['error', true, false, 'lost'],
  ] as const)('%s (connected before: %s, asked: %s) shows %s', (status, ever, asked, shown) => {
    expect(bannerState(status, ever, asked)).toBe(shown);
  });
});
