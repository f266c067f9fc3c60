// ":name" before the caret of a composer suggests emoji (recently used first); Arrow keys move through them,
// Enter or Tab puts the active one in place of the name, Escape sets the list aside until the text moves.
// Also how any emoji goes in at the caret (the picker's choice).
import { useCallback, useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { noteEmojiUse, recentEmojis } from '../../core/messages/recentEmojis';
import { emojiShortcodeAt, searchUnicode, type NamedEmoji } from '../actions/pickerSet';
import type { MentionEditor } from './useMentionEditor';

const SHOWN = 8;

export interface EmojiShortcodes {
  emojis: NamedEmoji[];
  active: number;
  /** Puts an emoji in at the caret (over the selection), or from `from` to the caret. */
  insert: (emoji: string, from?: number) => void;
  pick: (entry: NamedEmoji) => void;
  /** The list's keys; true when the key was the list's. */
  onKeyDown: (event: KeyboardEvent) => boolean;
}

/** Arrow keys move round a suggestion list, Enter and Tab pick its active entry; true when the key was one of them. */
export function suggestionListKey(event: KeyboardEvent, count: number, move: (step: 1 | -1) => void, pick: () => void): boolean {
  if (count === 0) return false;
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    move(event.key === 'ArrowDown' ? 1 : -1);
    return true;
  }
  if (event.key === 'Enter' || event.key === 'Tab') {
    event.preventDefault();
    pick();
    return true;
  }
  return false;
}

/** `enabled` false (another list is open): no emoji are suggested. */
export function useEmojiShortcodes(editor: MentionEditor, enabled: boolean): EmojiShortcodes {
  const text = editor.draft.text;
  const shortcode = enabled && editor.caret >= 0 ? emojiShortcodeAt(text, editor.caret) : null;
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [active, setActive] = useState(0);
  const key = shortcode ? `${shortcode.start}:${shortcode.query}` : null;
  const emojis = useMemo(
    () => (shortcode && key !== dismissed ? searchUnicode(shortcode.query, recentEmojis()).slice(0, SHOWN) : []),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key names the shortcode
    [key, dismissed],
  );
  useEffect(() => setActive(0), [key]);

  const insert = useCallback(
    (emoji: string, from?: number) => {
      // The text area keeps its selection while the picker has the focus.
      const element = editor.textareaRef.current;
      const caret = element ? element.selectionEnd : editor.caret >= 0 ? editor.caret : text.length;
      const start = from ?? (element ? element.selectionStart : caret);
      editor.setText(text.slice(0, start) + emoji + text.slice(caret), start + emoji.length);
      editor.textareaRef.current?.focus();
    },
    [editor, text],
  );
  const pick = (entry: NamedEmoji) => {
    if (!shortcode) return;
    noteEmojiUse(entry.emoji);
    insert(entry.emoji, shortcode.start);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (emojis.length === 0) return false;
    if (event.key === 'Escape') {
      event.preventDefault();
      setDismissed(key);
      return true;
    }
    return suggestionListKey(
      event,
      emojis.length,
      (step) => setActive((index) => (index + step + emojis.length) % emojis.length),
      () => pick(emojis[Math.min(active, emojis.length - 1)]),
    );
  };
  return { emojis, active, insert, pick, onKeyDown };
}
