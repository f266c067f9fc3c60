// The reactions under a message: one pill per emoji with its count (the user's own marked), a click toggles
// the user's reaction, a details button beside each pill shows who reacted, and an add button opens the
// picker. Used by the channel timeline and the conversation view.
import { memo, useRef, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import {
  applyReaction,
  choiceOf,
  emojiName,
  isReactionOf,
  toggleReaction,
  type EmojiChoice,
  type ReactionScope,
} from '../../core/messages/reactions';
import type { Reaction } from '../../core/messages/records';
import type { EmojiSource } from '../../core/servers/emojis';
import { error as errorToast } from '../../core/toast/toastStore';
import { useMounted } from '../../widgets/useMounted';
import { EmojiGlyph } from './EmojiGlyph';
import { ReactionDetailsDialog } from './ReactionDetailsDialog';
import { ReactionPicker } from './ReactionPicker';
import './actions.css';

export interface ReactionTrayProps {
  scope: ReactionScope;
  messageId: string;
  reactions: readonly Reaction[];
  canAdd: boolean;
  canManage: boolean;
  emojiSource: EmojiSource | null;
  /** Shows the add button when there are no reactions yet (the channel timeline's action bar adds instead). */
  addWhenEmpty?: boolean;
}

/** Toggles a picked emoji and shows the mapped failure. */
export function pickReaction(scope: ReactionScope, messageId: string, choice: EmojiChoice): void {
  toggleReaction(scope, messageId, choice).catch((err: unknown) => {
    warnFailure('[chat] reaction failed', err);
    errorToast(describeError(err, 'chat.reactionApplyFailed'));
  });
}

function ReactionTrayView({ scope, messageId, reactions, canAdd, canManage, emojiSource, addWhenEmpty = false }: ReactionTrayProps) {
  const { t } = useI18n();
  const mounted = useMounted();
  const addButton = useRef<HTMLButtonElement>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [details, setDetails] = useState<EmojiChoice | null>(null);
  const shown = reactions.filter((reaction) => reaction.count > 0);

  const press = (reaction: Reaction) => {
    if (!canAdd || busy.has(reaction.key)) return;
    setBusy((current) => new Set(current).add(reaction.key));
    applyReaction(scope, messageId, choiceOf(reaction), !reaction.reactedByCurrentUser)
      .catch((err: unknown) => {
        warnFailure('[chat] reaction failed', err);
        errorToast(describeError(err, 'chat.reactionApplyFailed'));
      })
      .finally(() => {
        if (!mounted.current) return;
        setBusy((current) => {
          const next = new Set(current);
          next.delete(reaction.key);
          return next;
        });
      });
  };

  const showAdd = canAdd && (shown.length > 0 || addWhenEmpty);
  const detailsReaction = details ? (shown.find((reaction) => isReactionOf(reaction, details)) ?? null) : null;

  if (shown.length === 0 && !showAdd && !details) return null;
  return (
    <div className="reaction-tray">
      <ul className="reaction-summary">
        {shown.map((reaction) => {
          const glyph = reaction.customEmoji?.name || reaction.unicodeEmoji || reaction.key;
          return (
            <li key={reaction.key} className="reaction-entry">
              <button
                type="button"
                className={`reaction-pill${reaction.reactedByCurrentUser ? ' is-own' : ''}`}
                aria-label={t('chat.reaction.pillAria', { emoji: glyph, count: reaction.count })}
                aria-pressed={reaction.reactedByCurrentUser}
                title={emojiName(reaction)}
                disabled={!canAdd || busy.has(reaction.key)}
                onClick={() => press(reaction)}
              >
                <EmojiGlyph emoji={reaction} />
                <span className="reaction-count">{reaction.count}</span>
              </button>
              <button
                type="button"
                className="reaction-details-button"
                aria-label={t('chat.reaction.detailsAria', { emoji: glyph })}
                title={t('chat.reaction.detailsTooltip')}
                onClick={() => setDetails(choiceOf(reaction))}
              >
                <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
                  <circle cx="2" cy="6" r="1.2" fill="currentColor" />
                  <circle cx="6" cy="6" r="1.2" fill="currentColor" />
                  <circle cx="10" cy="6" r="1.2" fill="currentColor" />
                </svg>
              </button>
            </li>
          );
        })}
        {showAdd ? (
          <li className="reaction-entry">
            <button
              ref={addButton}
              type="button"
              className="reaction-add"
              aria-label={t('chat.reaction.add')}
              title={t('chat.reaction.add')}
              aria-expanded={pickerOpen}
              onClick={() => setPickerOpen((open) => !open)}
            >
              <SmileIcon />
            </button>
          </li>
        ) : null}
      </ul>
      {pickerOpen && addButton.current ? (
        <ReactionPicker
          anchor={addButton.current}
          source={emojiSource}
          onPick={(choice) => pickReaction(scope, messageId, choice)}
          onClose={() => setPickerOpen(false)}
        />
      ) : null}
      {details ? (
        <ReactionDetailsDialog
          scope={scope}
          messageId={messageId}
          choice={details}
          reaction={detailsReaction}
          canManage={canManage}
          onClose={() => setDetails(null)}
        />
      ) : null}
    </div>
  );
}

export function SmileIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <circle cx="8" cy="8" r="6.5" fill="none" stroke="currentColor" strokeWidth="1.4" />
      <circle cx="5.8" cy="6.5" r="0.9" fill="currentColor" />
      <circle cx="10.2" cy="6.5" r="0.9" fill="currentColor" />
      <path d="M5.2 9.6c.7 1.1 1.7 1.7 2.8 1.7s2.1-.6 2.8-1.7" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" />
    </svg>
  );
}

export const ReactionTray = memo(ReactionTrayView);
