// The unicode emoji the reaction picker offers.

/** The unicode emoji of the picker, in their order. */
export const UNICODE_PICKER_SET = [
  '😀', '😁', '😂', '🤣', '😅', '😊', '😍', '😘', '😎', '🤩', '😏', '🤔', '😴', '😭', '😡', '🥳',
  '🎉', '✨', '🔥', '💯', '👍', '👎', '🙏', '👏', '💖', '💙', '💚', '💜', '🤍', '💔', '👀', '🫡',
  '🤝', '✅', '❌', '⚡', '🌈', '☕', '🍯', '🎮', '🧠', '🚀', '🫶', '🤯', '😬', '😄', '😷', '🤖',
] as const;
