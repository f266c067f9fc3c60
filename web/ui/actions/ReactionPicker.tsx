// The emoji picker: a popover below the control that opened it, with a search by name, the unicode set and,
// when the message has a custom emoji source, that source's emojis (fetched when the picker opens); recently
// used emoji come first. It reacts to a message, or (in a composer) inserts the emoji at the caret. It closes
// on a pointer press outside it, on Escape and after a pick.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import { serviceAddress } from '../../core/urls';
import type { EmojiChoice } from '../../core/messages/reactions';
import { emojiSourceKey, loadCustomEmojis, type CustomEmoji, type EmojiSource } from '../../core/servers/emojis';
import { placeMenu, type Point } from '../../widgets/menuPosition';
import { useFocusScope } from '../../widgets/useFocusScope';
import { noteEmojiUse, recentEmojis } from '../../core/messages/recentEmojis';
import { rankByName, searchUnicode } from './pickerSet';

export interface ReactionPickerProps {
  /** The control the picker opened from; the picker sits below it. */
  anchor: HTMLElement;
  source: EmojiSource | null;
  onPick: (choice: EmojiChoice) => void;
  onClose: () => void;
  /** What a pick does: react to a message (the default) or insert the emoji into a composer. */
  purpose?: 'react' | 'insert';
}

type Catalogue = { state: 'loading' } | { state: 'ready'; emojis: CustomEmoji[] };

/** Where a key stands among the recently used (unknown ones last). */
const rank = (recent: readonly string[], key: string) => {
  const index = recent.indexOf(key);
  return index < 0 ? Infinity : index;
};

function useCatalogue(source: EmojiSource | null): Catalogue | null {
  const key = source ? emojiSourceKey(source) : null;
  const [catalogue, setCatalogue] = useState<Catalogue | null>(source ? { state: 'loading' } : null);
  useEffect(() => {
    if (!source) {
      setCatalogue(null);
      return;
    }
    let wanted = true;
    setCatalogue({ state: 'loading' });
    loadCustomEmojis(source).then(
      (emojis) => wanted && setCatalogue({ state: 'ready', emojis }),
      (err: unknown) => {
        // The section stays empty; the unicode set still works.
        warnFailure('[chat] emoji catalogue failed', err);
        if (wanted) setCatalogue({ state: 'ready', emojis: [] });
      },
    );
    return () => {
      wanted = false;
    };
    // The source is compared by its key: a new record for the same source does not fetch again.
  }, [key]);
  return catalogue;
}

export function ReactionPicker({ anchor, source, onPick, onClose, purpose = 'react' }: ReactionPickerProps) {
  const { t } = useI18n();
  const root = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const [position, setPosition] = useState<Point | null>(null);
  const catalogue = useCatalogue(source);
  const [query, setQuery] = useState('');
  const [recent] = useState(recentEmojis);
  const unicode = searchUnicode(query, recent);
  const custom =
    catalogue?.state === 'ready'
      ? rankByName(
          [...catalogue.emojis].sort((a, b) => rank(recent, `custom:${a.id}`) - rank(recent, `custom:${b.id}`)),
          (emoji) => emoji.name,
          query,
        )
      : [];
  const inserting = purpose === 'insert';
  const pickLabel = (emoji: string) => t(inserting ? 'chat.emojiPicker.insert' : 'chat.reactionPicker.pickEmoji', { emoji });

  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const rect = anchor.getBoundingClientRect();
    const size = { width: element.offsetWidth, height: element.offsetHeight };
    setPosition(
      placeMenu({ x: rect.right - size.width, y: rect.bottom + 6 }, size, { width: window.innerWidth, height: window.innerHeight }),
    );
  }, [anchor, catalogue?.state]);

  // Focus moves to the first emoji once the picker is placed, Tab stays inside, and Escape or closing gives it
  // back to the control that opened it.
  useFocusScope(root, { onEscape: () => closeRef.current(), ready: position !== null });

  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (root.current?.contains(target) || anchor.contains(target))) return;
      closeRef.current();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    return () => document.removeEventListener('pointerdown', onPointerDown, true);
  }, [anchor]);

  const pick = (choice: EmojiChoice) => {
    noteEmojiUse(choice.kind === 'unicode' ? choice.unicodeEmoji : `custom:${choice.customEmoji.id}`);
    onPick(choice);
    onClose();
  };

  return createPortal(
    <div
      ref={root}
      className="reaction-picker glass"
      role="dialog"
      aria-label={t(inserting ? 'chat.emojiPicker.title' : 'chat.reactionPicker.title')}
      style={position ? { left: position.x, top: position.y } : { visibility: 'hidden', left: 0, top: 0 }}
    >
      <div className="reaction-picker-head">
        <div>
          <strong className="reaction-picker-title">{t(inserting ? 'chat.emojiPicker.title' : 'chat.reactionPicker.title')}</strong>
          {inserting ? null : <p className="muted reaction-picker-subtitle">{t('chat.reactionPicker.subtitle')}</p>}
        </div>
        <button
          type="button"
          className="btn btn-ghost is-compact reaction-picker-close"
          aria-label={t('common.close')}
          title={t('common.close')}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <input
        className="input emoji-search"
        type="search"
        data-autofocus
        value={query}
        placeholder={t('chat.emojiPicker.search')}
        aria-label={t('chat.emojiPicker.search')}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={(event) => {
          // Enter takes the first match.
          if (event.key !== 'Enter') return;
          event.preventDefault();
          if (unicode[0]) pick({ kind: 'unicode', unicodeEmoji: unicode[0].emoji });
          else if (custom[0])
            pick({ kind: 'custom', customEmoji: { id: custom[0].id, name: custom[0].name, imageUrl: custom[0].imageUrl } });
        }}
      />
      <span className="kicker is-muted">{t('chat.reactionPicker.unicodeTitle')}</span>
      {unicode.length === 0 ? <p className="muted reaction-picker-note">{t('chat.emojiPicker.noResults')}</p> : null}
      <div className="emoji-grid" role="group" aria-label={t('chat.reactionPicker.unicodeAria')}>
        {unicode.map(({ emoji, name }) => (
          <button
            key={emoji}
            type="button"
            className="emoji-option"
            aria-label={pickLabel(emoji)}
            title={`:${name}:`}
            onClick={() => pick({ kind: 'unicode', unicodeEmoji: emoji })}
          >
            {emoji}
          </button>
        ))}
      </div>
      {catalogue ? (
        <>
          <span className="kicker is-muted">{t('chat.reactionPicker.customTitle')}</span>
          {catalogue.state === 'loading' ? (
            <p className="muted reaction-picker-note">{t('chat.reactionPicker.loading')}</p>
          ) : catalogue.emojis.length === 0 ? (
            <p className="muted reaction-picker-note">{t('chat.reactionPicker.empty')}</p>
          ) : custom.length === 0 ? (
            <p className="muted reaction-picker-note">{t('chat.emojiPicker.noResults')}</p>
          ) : (
            <div className="emoji-grid is-custom" role="group" aria-label={t('chat.reactionPicker.customAria')}>
              {custom.map((emoji) => (
                <button
                  key={emoji.id}
                  type="button"
                  className="emoji-option is-custom"
                  aria-label={pickLabel(emoji.name)}
                  title={emoji.isExternal && emoji.sourceServerName ? `${emoji.name} • ${emoji.sourceServerName}` : emoji.name}
                  onClick={() => pick({ kind: 'custom', customEmoji: { id: emoji.id, name: emoji.name, imageUrl: emoji.imageUrl } })}
                >
                  {serviceAddress(emoji.imageUrl) ? <img src={serviceAddress(emoji.imageUrl)!} alt="" loading="lazy" /> : null}
                  <span className="emoji-option-name">{emoji.name}</span>
                </button>
              ))}
            </div>
          )}
        </>
      ) : null}
    </div>,
    document.body,
  );
}
