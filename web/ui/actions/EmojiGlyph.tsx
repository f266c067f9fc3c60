import type { EmojiChoice } from '../../core/messages/reactions';
import { serviceAddress } from '../../core/urls';
import type { Reaction } from '../../core/messages/records';

/** A reaction's or a choice's emoji: the custom image, else the unicode character. */
export function EmojiGlyph({ emoji }: { emoji: EmojiChoice | Reaction }) {
  const custom = 'customEmoji' in emoji ? emoji.customEmoji : null;
  const image = serviceAddress(custom?.imageUrl);
  if (custom && image) return <img className="emoji-image" src={image} alt={custom.name} loading="lazy" />;
  const unicode = 'unicodeEmoji' in emoji ? emoji.unicodeEmoji : null;
  return <span className="emoji-char">{unicode ?? custom?.name ?? ''}</span>;
}
