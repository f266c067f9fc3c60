import { describe, expect, it } from 'vitest';
import { translate } from '../../core/i18n';
import { bannerState } from './connectionBanner';
import { hubBadgeLook } from './hubBadge';

describe('hub badge', () => {
  it.each([
    ['disconnected', 40, 4, true, 'Ping • bağlantı yok', 'Ping • bağlantı yok'],
    ['error', null, 4, true, 'Ping • bağlantı yok', 'Ping • bağlantı yok'],
    ['connecting', null, 0, false, 'Ping • bağlanıyor', 'Ping • bağlanıyor'],
    ['connected', null, 3, false, 'Ping', 'Ping'],
    ['connected', 0, 4, false, 'Ping • 0 ms', 'Ping • 0 ms'],
    ['connected', 80, 4, false, 'Ping • 80 ms', 'Ping • 80 ms'],
    ['connected', 81, 3, false, 'Ping • 81 ms', 'Ping • 81 ms'],
    ['connected', 140, 3, false, 'Ping • 140 ms', 'Ping • 140 ms'],
    ['connected', 220, 2, false, 'Ping • 220 ms', 'Ping • 220 ms'],
    ['connected', 221, 1, false, 'Ping • 221 ms', 'Ping • 221 ms'],
  ] as const)('%s with %s ms: %d bars', (status, latency, bars, offline, english, turkish) => {
    const look = hubBadgeLook(status, latency);
    expect({ bars: look.bars, offline: look.offline }).toEqual({ bars, offline });
    expect(translate('en', look.tooltip.key, look.tooltip.params)).toBe(english);
    expect(translate('tr', look.tooltip.key, look.tooltip.params)).toBe(turkish);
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

  it.each([
    ['connected', 'behind'],
    ['connecting', 'reconnecting'],
    ['error', 'lost'],
  ] as const)('with a history behind, %s shows %s', (status, shown) => {
    expect(bannerState(status, true, false, true)).toBe(shown);
  });
});
