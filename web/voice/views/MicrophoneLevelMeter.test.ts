import { describe, expect, it } from 'vitest';
import { barColor, levelOf } from './MicrophoneLevelMeter';

describe('the microphone test level', () => {
  it.each([
    [[], 0],
    [[0, 0, 0, 0], 0],
    [[10, 20, 30, 40], 62.5], // mean 25 × 2.5
    [[200, 200], 100], // capped
  ])('%j reads %d', (values, level) => expect(levelOf(Uint8Array.from(values))).toBe(level));

  it.each([
    [0, 0, null],
    [0, 0.1, '#4b8eff'],
    [11, 56, '#4b8eff'],
    [12, 61, '#8fb7ff'],
    [16, 81, '#8fb7ff'],
    [17, 86, '#d5e4ff'],
    [19, 96, '#d5e4ff'],
    [19, 95, null], // bar i is lit only above i/20 × 100
    [10, 50, null],
  ])('bar %d at level %d', (index, level, colour) => expect(barColor(index, level)).toBe(colour));
});
