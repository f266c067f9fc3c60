// The push-to-talk shortcut text: zero or more modifiers in a fixed order ("CommandOrControl", "Alt",
// "Shift") and one key token, joined by "+". This module turns key presses into that text and the text into
// what the settings show. Errors are dictionary keys; the caller translates them.
import { t } from '../core/i18n';

export const DEFAULT_PUSH_TO_TALK_SHORTCUT = 'Alt+Shift+V';

const NAMED_KEYS: Readonly<Record<string, string>> = {
  ' ': 'Space',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Escape: 'Escape',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
};

/** The key token of a key name as a keyboard event reports it, or null when it cannot be a shortcut key. */
export function shortcutKeyName(key: string): string | null {
  // The space bar is the one name that is only white space; every other name is trimmed.
  if (key === ' ') return 'Space';
  const name = key.trim();
  if (/^[a-z]$/i.test(name)) return name.toUpperCase();
  if (/^[0-9]$/.test(name)) return name;
  if (/^f[0-9]{1,2}$/i.test(name)) return name.toUpperCase();
  return Object.prototype.hasOwnProperty.call(NAMED_KEYS, name) ? NAMED_KEYS[name] : null;
}

/** What a key press says: the key's name and which modifiers were held. */
export interface ShortcutKeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export type ShortcutCaptureResult =
  | { shortcut: string; error: null }
  | { shortcut: null; error: 'pushToTalk.captureCancelled' | 'pushToTalk.primaryKeyRequired' | 'pushToTalk.unsupportedKey' };

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);

/**
 * The shortcut a key press makes, or why it makes none. A bare Escape cancels the capture; a modifier
 * alone asks for a primary key. The modifiers come out in their fixed order whatever order they were pressed in.
 */
export function shortcutFromKeyEvent(press: ShortcutKeyPress): ShortcutCaptureResult {
  const anyModifier = press.metaKey || press.ctrlKey || press.altKey || press.shiftKey;
  if (press.key === 'Escape' && !anyModifier) return { shortcut: null, error: 'pushToTalk.captureCancelled' };
  if (MODIFIER_KEYS.has(press.key)) return { shortcut: null, error: 'pushToTalk.primaryKeyRequired' };
  const parts: string[] = [];
  if (press.metaKey || press.ctrlKey) parts.push('CommandOrControl');
  if (press.altKey) parts.push('Alt');
  if (press.shiftKey) parts.push('Shift');
  const token = shortcutKeyName(press.key);
  if (token === null) return { shortcut: null, error: 'pushToTalk.unsupportedKey' };
  parts.push(token);
  return { shortcut: parts.join('+'), error: null };
}

/** Whether the platform name is a Mac's (its keys are named Cmd and Option). */
export function isMacPlatform(platform: string): boolean {
  return platform.toLowerCase().includes('mac');
}

/** The platform name the shortcut display follows. */
export function currentPlatform(): string {
  if (typeof navigator === 'undefined') return '';
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData;
  return data?.platform || navigator.platform || '';
}

/**
 * The shortcut as the settings show it ("Alt + Shift + V", "Option + Shift + V" on a Mac); no shortcut
 * reads `pushToTalk.unassigned` in the current language.
 */
export function formatShortcut(shortcut: string | null | undefined, platform: string = currentPlatform()): string {
  if (!shortcut) return t('pushToTalk.unassigned');
  const mac = isMacPlatform(platform);
  return shortcut
    .split('+')
    .map((part) => (part === 'CommandOrControl' ? (mac ? 'Cmd' : 'Ctrl') : part === 'Alt' && mac ? 'Option' : part))
    .join(' + ');
}
