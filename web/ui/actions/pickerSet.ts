// The unicode emoji the pickers offer, in their order, each with the short name it is searched and typed by
// (":fire" in the composer suggests 🔥). The names are codes, the same in every language.

export const UNICODE_PICKER_ENTRIES = [
  ['😀', 'grinning'],
  ['😁', 'grin'],
  ['😂', 'joy'],
  ['🤣', 'rofl'],
  ['😅', 'sweat_smile'],
  ['😊', 'blush'],
  ['😍', 'heart_eyes'],
  ['😘', 'kissing_heart'],
  ['😎', 'sunglasses'],
  ['🤩', 'star_struck'],
  ['😏', 'smirk'],
  ['🤔', 'thinking'],
  ['😴', 'sleeping'],
  ['😭', 'sob'],
  ['😡', 'rage'],
  ['🥳', 'partying_face'],
  ['🎉', 'tada'],
  ['✨', 'sparkles'],
  ['🔥', 'fire'],
  ['💯', '100'],
  ['👍', 'thumbsup'],
  ['👎', 'thumbsdown'],
  ['🙏', 'pray'],
  ['👏', 'clap'],
  ['💖', 'sparkling_heart'],
  ['💙', 'blue_heart'],
  ['💚', 'green_heart'],
  ['💜', 'purple_heart'],
  ['🤍', 'white_heart'],
  ['💔', 'broken_heart'],
  ['👀', 'eyes'],
  ['🫡', 'saluting_face'],
  ['🤝', 'handshake'],
  ['✅', 'white_check_mark'],
  ['❌', 'x'],
  ['⚡', 'zap'],
  ['🌈', 'rainbow'],
  ['☕', 'coffee'],
  ['🍯', 'honey_pot'],
  ['🎮', 'video_game'],
  ['🧠', 'brain'],
  ['🚀', 'rocket'],
  ['🫶', 'heart_hands'],
  ['🤯', 'exploding_head'],
  ['😬', 'grimacing'],
  ['😄', 'smile'],
  ['😷', 'mask'],
  ['🤖', 'robot'],
] as const satisfies ReadonlyArray<readonly [string, string]>;

/** The unicode emoji of the picker, in their order. */
export const UNICODE_PICKER_SET = UNICODE_PICKER_ENTRIES.map(([emoji]) => emoji);

export interface NamedEmoji {
  emoji: string;
  name: string;
}

const ENTRIES: NamedEmoji[] = UNICODE_PICKER_ENTRIES.map(([emoji, name]) => ({ emoji, name }));

/** The name of a picker emoji ("🔥" → "fire"), or null for another character. */
export function emojiName(emoji: string): string | null {
  return ENTRIES.find((entry) => entry.emoji === emoji)?.name ?? null;
}

/** A search text as names are compared: trimmed, lower case, without the colons of ":name:". */
export function emojiQuery(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/^:+|:+$/g, '');
}

/**
 * Ranks named things for a search: names that begin with the query first, then names that contain it, each
 * in the given order; everything, in order, for an empty query.
 */
export function rankByName<T>(items: readonly T[], nameOf: (item: T) => string, query: string): T[] {
  const wanted = emojiQuery(query);
  if (!wanted) return [...items];
  const starts: T[] = [];
  const contains: T[] = [];
  for (const item of items) {
    const name = nameOf(item).toLowerCase();
    if (name.startsWith(wanted)) starts.push(item);
    else if (name.includes(wanted)) contains.push(item);
  }
  return [...starts, ...contains];
}

/** The picker's unicode emoji for a search, the recently used ones first. */
export function searchUnicode(query: string, recent: readonly string[]): NamedEmoji[] {
  const order = new Map(recent.map((emoji, index) => [emoji, index]));
  const byRecent = [...ENTRIES].sort((a, b) => (order.get(a.emoji) ?? Infinity) - (order.get(b.emoji) ?? Infinity));
  return rankByName(byRecent, (entry) => entry.name, query);
}

/**
 * The ":name" being typed before the caret: a colon at the start or after a space, then at least two of
 * a-z, 0-9, "_", "+", "-" up to the caret. Gives the query and where the colon stands, else null.
 */
export function emojiShortcodeAt(text: string, caret: number): { query: string; start: number } | null {
  const before = text.slice(0, caret);
  const match = /(^|\s):([a-z0-9_+-]{2,})$/i.exec(before);
  if (!match) return null;
  return { query: match[2].toLowerCase(), start: before.length - match[2].length - 1 };
}
