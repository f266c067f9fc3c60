// Text written by other people (names, messages, file names, addresses) placed among the app's own text.
// Bidirectional controls and invisible characters in it must not reorder or disguise what is around it: a
// name with U+202E would turn the rest of a sentence around, an attachment "invoice\u202Etxt.exe" would show
// as "invoiceexe.txt", "Ayla\u200BKaya" would look like another person.

/** Explicit embeddings, overrides and isolates: they change the order of the text that follows. */
const BIDI_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

/** Characters with right-to-left direction, and the marks that carry a direction without showing. */
const RIGHT_TO_LEFT =
  /[\u0590-\u08FF\u200E\u200F\u061C\uFB1D-\uFDFF\uFE70-\uFEFF]|\uD802[\uDC00-\uDFFF]|\uD803[\uDC00-\uDE7F]|\uD83A[\uDC00-\uDFFF]|\uD83B[\uDC00-\uDEFF]/;

const FSI = '\u2068';
const PDI = '\u2069';

/**
 * A value from someone else for a sentence of the app (a translated text, a notification): its bidi controls
 * dropped, and, when it holds right-to-left text, set apart with FIRST STRONG ISOLATE … POP DIRECTIONAL
 * ISOLATE so it cannot move the words around it. Left-to-right text without controls is returned as it is
 * (isolating it would change nothing).
 */
export function isolateText(value: string): string {
  const cleaned = value.replace(BIDI_CONTROLS, '');
  return RIGHT_TO_LEFT.test(cleaned) ? `${FSI}${cleaned}${PDI}` : cleaned;
}

/**
 * Characters that do not show or that reorder text: bidi controls and marks, zero-width spaces and joiners
 * that are not between emoji, word joiners and invisible operators, the byte order mark, soft hyphen.
 */
const HIDDEN = /[\u00AD\u061C\u180E\u200B-\u200F\u202A-\u202E\u2060-\u2064\u2066-\u206F\uFEFF\uFFF9-\uFFFB]/gu;

/** The code point of a character as "U+XXXX". */
const codePoint = (char: string) => `U+${char.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}`;

const PICTOGRAPH = /\p{Extended_Pictographic}|\p{Emoji_Modifier}|\uFE0F/u;

/** Each character of the text, or what replaces a hidden one (`hidden` receives it and gives the replacement). */
function mapHidden(text: string, hidden: (char: string) => string): string {
  // Almost every text has none: those are returned at once (names are shown and sorted often).
  HIDDEN.lastIndex = 0;
  if (!HIDDEN.test(text)) return text;
  const chars = Array.from(text);
  let out = '';
  for (let i = 0; i < chars.length; i++) {
    const char = chars[i];
    HIDDEN.lastIndex = 0;
    if (!HIDDEN.test(char)) {
      out += char;
      continue;
    }
    // A zero-width joiner between two emoji draws one picture (family and profession emoji): it stays.
    const joinsEmoji = char === '\u200D' && i > 0 && i + 1 < chars.length && PICTOGRAPH.test(chars[i - 1]) && PICTOGRAPH.test(chars[i + 1]);
    out += joinsEmoji ? char : hidden(char);
  }
  return out;
}

/**
 * A link or a file name as it may be shown: every hidden or reordering character written out visibly, as
 * "[U+202E]", so "invoice[U+202E]txt.exe" shows what the file really is.
 */
export function revealHiddenCharacters(text: string): string {
  return mapHidden(text, (char) => `[${codePoint(char)}]`);
}

/** The text without its hidden and reordering characters (a file name to save under). */
export function withoutHiddenCharacters(text: string): string {
  return mapHidden(text, () => '');
}
