// The reaction picker: a popover below the control that opened it, with the unicode set and, when the message
// has a custom emoji source, that source's emojis (fetched when the picker opens). It closes on a pointer
// press outside it, on Escape and after a pick.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import { serviceAddress } from '../../core/urls';
import type { EmojiChoice } from '../../core/messages/reactions';
import { emojiSourceKey, loadCustomEmojis, type CustomEmoji, type EmojiSource } from '../../core/servers/emojis';
import { placeMenu, type Point } from '../../widgets/menuPosition';
import { useFocusScope } from '../../widgets/useFocusScope';
import { UNICODE_PICKER_SET } from './pickerSet';

export interface ReactionPickerProps {
  /** The control the picker opened from; the picker sits below it. */
  anchor: HTMLElement;
  source: EmojiSource | null;
  onPick: (choice: EmojiChoice) => void;
  onClose: () => void;
}

type Catalogue = { state: 'loading' } | { state: 'ready'; emojis: CustomEmoji[] };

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

export function ReactionPicker({ anchor, source, onPick, onClose }: ReactionPickerProps) {
  const { t } = useI18n();
  const root = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const [position, setPosition] = useState<Point | null>(null);
  const catalogue = useCatalogue(source);

  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const rect = anchor.getBoundingClientRect();
    const size = { width: element.offsetWidth, height: element.offsetHeight };
    setPosition(placeMenu({ x: rect.right - size.width, y: rect.bottom + 6 }, size, { width: window.innerWidth, height: window.innerHeight }));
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
    onPick(choice);
    onClose();
  };

  return createPortal(
    <div
      ref={root}
      className="reaction-picker glass"
      role="dialog"
      aria-label={t('chat.reactionPicker.title')}
      style={position ? { left: position.x, top: position.y } : { visibility: 'hidden', left: 0, top: 0 }}
    >
      <div className="reaction-picker-head">
        <div>
          <strong className="reaction-picker-title">{t('chat.reactionPicker.title')}</strong>
          <p className="muted reaction-picker-subtitle">{t('chat.reactionPicker.subtitle')}</p>
        </div>
        <button type="button" className="btn btn-ghost is-compact reaction-picker-close" aria-label={t('common.close')} title={t('common.close')} onClick={onClose}>
          ×
        </button>
      </div>
      <span className="kicker is-muted">{t('chat.reactionPicker.unicodeTitle')}</span>
      <div className="emoji-grid" role="group" aria-label={t('chat.reactionPicker.unicodeAria')}>
        {UNICODE_PICKER_SET.map((emoji, index) => (
          <button
            key={emoji}
            type="button"
            data-autofocus={index === 0 || undefined}
            className="emoji-option"
            aria-label={t('chat.reactionPicker.pickEmoji', { emoji })}
            title={emoji}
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
          ) : (
            <div className="emoji-grid is-custom" role="group" aria-label={t('chat.reactionPicker.customAria')}>
              {catalogue.emojis.map((emoji) => (
                <button
                  key={emoji.id}
                  type="button"
                  className="emoji-option is-custom"
                  aria-label={t('chat.reactionPicker.pickEmoji', { emoji: emoji.name })}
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
