import { describe, expect, it } from 'vitest';
import { keyDirection, wheelDirection } from './readerInput';

describe('which way the reader can move the list', () => {
  it.each([
    ['ArrowUp', false, false, 'up'],
    ['PageUp', false, false, 'up'],
    ['Home', false, false, 'up'],
    ['ArrowDown', false, false, 'down'],
    ['PageDown', false, false, 'down'],
    ['End', false, false, 'down'],
    [' ', false, false, 'down'],
    [' ', true, false, 'up'],
    ['Tab', true, false, 'any'],
    ['ArrowUp', false, true, null], // the editor's caret
    ['a', false, false, null],
    ['Enter', false, false, null],
  ])('key %j (shift %s, in a text field %s): %s', (key, shift, inField, expected) => {
    expect(keyDirection(key, shift, inField)).toBe(expected);
  });

  it.each([
    [-120, 'up'],
    [-1, 'up'],
    [53, 'down'],
    [0, null], // a sideways turn
  ])('wheel by %i: %s', (deltaY, expected) => {
    expect(wheelDirection(deltaY)).toBe(expected);
  });
});
