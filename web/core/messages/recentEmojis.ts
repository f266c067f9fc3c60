// The emoji a person used lately (picked, typed by name or reacted with), newest first, at most 16; the
// pickers put them first. Kept on this device in local storage; a custom emoji is kept as "custom:" + id.
import { deviceStorage } from '../deviceStorage';

export const RECENT_EMOJIS_KEY = 'vesmaro.emoji.recent';
const LIMIT = 16;

export function recentEmojis(): string[] {
  try {
    const parsed: unknown = JSON.parse(deviceStorage()?.getItem(RECENT_EMOJIS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((entry): entry is string => typeof entry === 'string').slice(0, LIMIT) : [];
  } catch {
    return [];
  }
}

export function noteEmojiUse(key: string): void {
  const next = [key, ...recentEmojis().filter((entry) => entry !== key)].slice(0, LIMIT);
  try {
    deviceStorage()?.setItem(RECENT_EMOJIS_KEY, JSON.stringify(next));
  } catch {
    // without storage nothing is remembered
  }
}
