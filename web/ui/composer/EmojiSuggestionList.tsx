// Emoji suggested for the ":name" typed before the caret; Enter or Tab takes the active one.
import { useI18n } from '../../core/i18n';
import type { NamedEmoji } from '../actions/pickerSet';

export function EmojiSuggestionList({
  emojis,
  active,
  onPick,
}: {
  emojis: readonly NamedEmoji[];
  active: number;
  onPick: (emoji: NamedEmoji) => void;
}) {
  const { t } = useI18n();
  if (emojis.length === 0) return null;
  return (
    <div className="suggestion-list emoji-suggestions">
      <ul role="listbox" aria-label={t('chat.emojiSuggestions.aria')}>
        {emojis.map((entry, index) => (
          <li
            key={entry.emoji}
            role="option"
            aria-selected={index === active}
            className={`suggestion emoji-suggestion${index === active ? ' is-active' : ''}`}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(entry);
            }}
          >
            <span className="emoji-suggestion-glyph" aria-hidden="true">
              {entry.emoji}
            </span>
            <span className="suggestion-label mono">:{entry.name}:</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
