import type { EmojiChoice } from '../../core/messages/reactions';
import type { Reaction } from '../../core/messages/records';

/** A reaction's or a choice's emoji: the custom image, else the unicode character. */
export function EmojiGlyph({ emoji }: { emoji: EmojiChoice | Reaction }) {
  const custom = 'customEmoji' in emoji ? emoji.customEmoji : null;
  if (custom?.imageUrl) return <img className="emoji-image" src={custom.imageUrl} alt={custom.name} loading="lazy" />;
  const unicode = 'unicodeEmoji' in emoji ? emoji.unicodeEmoji : null;
  return <span className="emoji-char">{unicode ?? custom?.name ?? ''}</span>;
}
