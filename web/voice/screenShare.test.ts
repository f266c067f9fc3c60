import { beforeEach, describe, expect, it } from 'vitest';
import { preferencesStore } from '../core/preferences/store';
import { screenShareContentHint, screenShareEncoding, surfaceLabel } from './screenShare';

beforeEach(() => preferencesStore.getState().setLocalePreference('en'));

describe('screen share settings', () => {
  it.each([
    ['720p', 30, { width: 1280, height: 720, maxBitrate: 2_500_000, maxFramerate: 30 }, 'text'],
    ['720p', 60, { width: 1280, height: 720, maxBitrate: 4_000_000, maxFramerate: 60 }, 'motion'],
    ['900p', 30, { width: 1600, height: 900, maxBitrate: 3_500_000, maxFramerate: 30 }, 'text'],
    ['900p', 60, { width: 1600, height: 900, maxBitrate: 5_500_000, maxFramerate: 60 }, 'motion'],
    ['1080p', 30, { width: 1920, height: 1080, maxBitrate: 5_000_000, maxFramerate: 30 }, 'detail'],
    ['1080p', 60, { width: 1920, height: 1080, maxBitrate: 8_000_000, maxFramerate: 60 }, 'motion'],
    ['4k', 30, { width: 1920, height: 1080, maxBitrate: 5_000_000, maxFramerate: 30 }, 'text'],
  ] as const)('%s at %i frames/s', (resolution, frameRate, encoding, hint) => {
    const preferences = { resolution, frameRate } as never;
    expect(screenShareEncoding(preferences)).toEqual(encoding);
    expect(screenShareContentHint(preferences)).toBe(hint);
  });

  it.each([
    ['browser', 'Browser tab'],
    ['window', 'Window'],
    ['monitor', 'Full screen'],
    ['application', 'Screen'],
    [null, 'Screen'],
  ])('surface %s reads %s', (surface, label) => {
    expect(surfaceLabel(surface)).toBe(label);
  });
});
