// Who reacted with one emoji: the people in the service's order, with removing one's own reaction, and for a
// person who may manage reactions removing others' and clearing them all.
import { useCallback, useEffect, useId, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { revealHiddenCharacters } from '../../core/otherText';
import { useI18n } from '../../core/i18n';
import {
  applyReaction,
  clearAllReactions,
  emojiName,
  loadReactionUsers,
  removeUserReaction,
  type EmojiChoice,
  type ReactionScope,
  type ReactionUser,
} from '../../core/messages/reactions';
import type { Reaction } from '../../core/messages/records';
import { error as errorToast } from '../../core/toast/toastStore';
import { Avatar } from '../../widgets/Avatar';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useMounted } from '../../widgets/useMounted';
import { EmojiGlyph } from './EmojiGlyph';

export interface ReactionDetailsDialogProps {
  scope: ReactionScope;
  messageId: string;
  choice: EmojiChoice;
  /** The reaction as the message holds it now; null once nobody reacts with it any more. */
  reaction: Reaction | null;
  canManage: boolean;
  onClose: () => void;
}

type Users = { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; users: ReactionUser[] };

export function ReactionDetailsDialog({ scope, messageId, choice, reaction, canManage, onClose }: ReactionDetailsDialogProps) {
  const { t } = useI18n();
  const titleId = useId();
  const mounted = useMounted();
  const [users, setUsers] = useState<Users>({ state: 'loading' });
  const [busy, setBusy] = useState<string | null>(null);
  const [generation, setGeneration] = useState(0);
  const reload = useCallback(() => setGeneration((value) => value + 1), []);

  useEffect(() => {
    let wanted = true;
    setUsers((current) => (current.state === 'ready' ? current : { state: 'loading' }));
    loadReactionUsers(scope, messageId, choice).then(
      (list) => wanted && setUsers({ state: 'ready', users: list }),
      (err: unknown) => {
        warnFailure('[chat] reaction details failed', err);
        if (wanted) setUsers({ state: 'failed', message: describeError(err, 'chat.reactionUsersLoadFailed') });
      },
    );
    return () => {
      wanted = false;
    };
    // The scope and the choice are fixed for the dialog's life.
  }, [messageId, generation]);

  const name = emojiName(choice, '');
  const count = reaction?.count ?? 0;
  const own = !!reaction?.reactedByCurrentUser;
  const channelId = scope.kind === 'channel' ? scope.channelId : null;

  /** Runs one of the dialog's changes; afterwards the list is read again, or the dialog closes when nothing is left. */
  const run = async (key: string, change: () => Promise<unknown>, failureKey: string, closeAfter = false) => {
    if (busy) return;
    setBusy(key);
    try {
      await change();
      if (!mounted.current) return;
      if (closeAfter) onClose();
      else reload();
    } catch (err) {
      errorToast(describeError(err, failureKey));
    } finally {
      if (mounted.current) setBusy(null);
    }
  };

  // With the last reaction gone there is nothing to show.
  useEffect(() => {
    if (!reaction && users.state === 'ready' && !busy) onClose();
  }, [reaction, users.state, busy, onClose]);

  const removeRow = (user: ReactionUser) =>
    run(
      user.userId,
      () => (channelId ? removeUserReaction(channelId, messageId, user.userId, choice) : applyReaction(scope, messageId, choice, false)),
      'chat.reactionRemoveFailed',
    );

  return (
    <Dialog labelledBy={titleId} onClose={onClose} className="reaction-details-dialog">
      <DialogHead
        title={name || t('chat.reaction.detailsTitle')}
        titleId={titleId}
        lead={reaction ? t('chat.reaction.subtitle', { count }) : t('chat.reaction.listFallback')}
      />
      <div className="dialog-body">
        <div className="card reaction-details-summary">
          <span className="reaction-details-emoji" aria-hidden="true">
            <EmojiGlyph emoji={choice} />
          </span>
          <div>
            <strong>{name || t('chat.reaction.emojiFallback')}</strong>
            <p className="muted">{t('chat.reaction.count', { count })}</p>
          </div>
        </div>
        <span className="kicker is-muted">{t('chat.reaction.usersTitle')}</span>
        {users.state === 'loading' ? (
          <p className="muted">{t('chat.reaction.usersLoading')}</p>
        ) : users.state === 'failed' ? (
          <p className="field-error" role="alert">
            {users.message}
          </p>
        ) : users.users.length === 0 ? (
          <p className="muted">{t('chat.reaction.usersEmpty')}</p>
        ) : (
          <ul className="reaction-users">
            {users.users.map((user) => {
              const removable = user.isCurrentUser || (canManage && channelId !== null);
              return (
                <li key={user.userId} className="reaction-user">
                  <Avatar id={user.userId} name={user.displayName} imageUrl={user.avatarUrl} size={28} />
                  <span className="reaction-user-name">{revealHiddenCharacters(user.displayName)}</span>
                  {removable ? (
                    <button
                      type="button"
                      className="btn btn-ghost is-compact reaction-user-remove"
                      disabled={busy !== null}
                      onClick={() => void removeRow(user)}
                    >
                      {t('chat.reaction.remove')}
                    </button>
                  ) : null}
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <div className="dialog-foot">
        {own ? (
          <button
            type="button"
            className="btn btn-secondary reaction-remove-own"
            disabled={busy !== null}
            onClick={() => void run('own', () => applyReaction(scope, messageId, choice, false), 'chat.reactionApplyFailed')}
          >
            {t('chat.reaction.removeOwn')}
          </button>
        ) : null}
        {canManage ? (
          <button
            type="button"
            className="btn btn-danger reaction-clear-all"
            disabled={busy !== null}
            onClick={() => void run('all', () => clearAllReactions(scope, messageId), 'chat.reactionsClearFailed', true)}
          >
            {t('chat.reaction.clearAll')}
          </button>
        ) : null}
        <button type="button" className="btn btn-ghost" onClick={onClose}>
          {t('common.close')}
        </button>
      </div>
    </Dialog>
  );
}
