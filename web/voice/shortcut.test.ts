import { describe, expect, it } from 'vitest';
import { formatShortcut, shortcutFromKeyEvent, shortcutKeyName, type ShortcutKeyPress } from './shortcut';

describe('shortcutKeyName', () => {
  it.each([
    ['a', 'A'],
    ['Z', 'Z'],
    ['7', '7'],
    ['f5', 'F5'],
    ['F12', 'F12'],
    [' F3 ', 'F3'],
    [' ', 'Space'],
    ['ArrowUp', 'Up'],
    ['ArrowDown', 'Down'],
    ['ArrowLeft', 'Left'],
    ['ArrowRight', 'Right'],
    ['Escape', 'Escape'],
    ['Enter', 'Enter'],
    ['Tab', 'Tab'],
    ['Backspace', 'Backspace'],
    ['Delete', 'Delete'],
    ['Home', 'Home'],
    ['End', 'End'],
    ['PageUp', 'PageUp'],
    ['PageDown', 'PageDown'],
  ])('%j is the token %s', (key, token) => expect(shortcutKeyName(key)).toBe(token));

  it.each(['', '  ', 'F123', 'Fx', 'ab', 'ç', 'Ö', '-', '+', 'Insert', 'Control', 'Shift', 'MediaPlayPause', 'constructor', 'toString'])(
    '%j is not supported',
    (key) => expect(shortcutKeyName(key)).toBeNull(),
  );
});

const press = (key: string, held: Partial<Omit<ShortcutKeyPress, 'key'>> = {}): ShortcutKeyPress => ({
  key,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...held,
});

describe('shortcutFromKeyEvent', () => {
  it.each([
    ['K with Shift and Alt, in any order, in the fixed order', press('K', { shiftKey: true, altKey: true }), 'Alt+Shift+K'],
    ['k with Control', press('k', { ctrlKey: true }), 'CommandOrControl+K'],
    ['k with Command', press('k', { metaKey: true }), 'CommandOrControl+K'],
    ['Command and Control together count once', press('k', { metaKey: true, ctrlKey: true }), 'CommandOrControl+K'],
    ['every modifier', press('F9', { ctrlKey: true, altKey: true, shiftKey: true }), 'CommandOrControl+Alt+Shift+F9'],
    ['a bare F12', press('F12'), 'F12'],
    ['Escape with Alt is a key', press('Escape', { altKey: true }), 'Alt+Escape'],
    ['the space bar', press(' ', { ctrlKey: true }), 'CommandOrControl+Space'],
    ['an arrow', press('ArrowLeft', { shiftKey: true }), 'Shift+Left'],
    ['a digit', press('3'), '3'],
  ])('%s', (_, keyPress, shortcut) => expect(shortcutFromKeyEvent(keyPress)).toEqual({ shortcut, error: null }));

  it.each([
    ['a bare Escape cancels', press('Escape'), 'pushToTalk.captureCancelled'],
    ['Shift alone needs a primary key', press('Shift', { shiftKey: true }), 'pushToTalk.primaryKeyRequired'],
    ['Control alone', press('Control', { ctrlKey: true }), 'pushToTalk.primaryKeyRequired'],
    ['Alt with Shift held', press('Alt', { altKey: true, shiftKey: true }), 'pushToTalk.primaryKeyRequired'],
    ['Meta alone', press('Meta', { metaKey: true }), 'pushToTalk.primaryKeyRequired'],
    ['a key without a token', press('ö', { altKey: true }), 'pushToTalk.unsupportedKey'],
    ['a dead key', press('Dead'), 'pushToTalk.unsupportedKey'],
    ['an empty name', press(''), 'pushToTalk.unsupportedKey'],
  ])('%s', (_, keyPress, error) => expect(shortcutFromKeyEvent(keyPress)).toEqual({ shortcut: null, error }));
});

describe('formatShortcut', () => {
  it.each([
    ['Alt+Shift+V', 'Linux x86_64', 'Alt + Shift + V'],
    ['Alt+Shift+V', 'MacIntel', 'Option + Shift + V'],
    ['CommandOrControl+K', 'Win32', 'Ctrl + K'],
    ['CommandOrControl+Alt+Space', 'macOS', 'Cmd + Option + Space'],
    ['F12', 'Linux', 'F12'],
  ])('%s on %s reads %s', (shortcut, platform, shown) => expect(formatShortcut(shortcut, platform)).toBe(shown));

  it('no shortcut reads as unassigned', () => {
    expect(formatShortcut('', 'Linux')).toBe('No shortcut assigned');
    expect(formatShortcut(null, 'Linux')).toBe('No shortcut assigned');
  });
});
