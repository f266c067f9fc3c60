// The action bar of a channel message, shown while the pointer is over the row or focus is inside it: reply;
// pin or unpin (may manage messages); react (may add reactions, not deleted); report (others' messages, not
// deleted); edit (own); delete (own, or with the right to manage messages).
import { useRef, useState, type ReactNode } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import { deleteChannelMessage, setPinned } from '../../core/messages/messageActions';
import type { ReactionScope } from '../../core/messages/reactions';
import type { ChannelMessage } from '../../core/messages/records';
import type { EmojiSource } from '../../core/servers/emojis';
import { error as errorToast, success } from '../../core/toast/toastStore';
import { ConfirmDialog } from '../../widgets/ConfirmDialog';
import { useMounted } from '../../widgets/useMounted';
import { ReactionPicker } from './ReactionPicker';
import { pickReaction, SmileIcon } from './ReactionTray';
import { ReportMessageDialog } from './ReportDialog';
import './actions.css';

/** What the user may do in the channel. */
export interface MessageRights {
  manageMessages: boolean;
  addReactions: boolean;
  manageReactions: boolean;
}

export interface MessageActionBarProps {
  message: ChannelMessage;
  serverId: string;
  own: boolean;
  rights: MessageRights;
  emojiSource: EmojiSource | null;
  onReply: (message: ChannelMessage) => void;
  onEdit: (message: ChannelMessage) => void;
  /** Called after a pin or unpin went through (the pins panel reads its list again). */
  onPinChanged: () => void;
}

function ActionButton({
  label,
  onClick,
  disabled,
  className,
  children,
  buttonRef,
  opens,
}: {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  className?: string;
  children: ReactNode;
  buttonRef?: React.Ref<HTMLButtonElement>;
  /** The button opens a dialog or popover: whether it is open now (the bar stays shown while it is). */
  opens?: boolean;
}) {
  return (
    <button
      ref={buttonRef}
      type="button"
      className={className ? `message-action ${className}` : 'message-action'}
      aria-label={label}
      title={label}
      disabled={disabled}
      aria-haspopup={opens === undefined ? undefined : 'dialog'}
      aria-expanded={opens}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

const PIN_PATH = 'M10.5 1.5 14.5 5.5 12 6.5 9.5 9 10 12.5 8.5 14 6 11.5 2.5 15 1 15 1 13.5 4.5 10 2 7.5 3.5 6 7 6.5 9.5 4z';

export function MessageActionBar({ message, serverId, own, rights, emojiSource, onReply, onEdit, onPinChanged }: MessageActionBarProps) {
  const { t } = useI18n();
  const mounted = useMounted();
  const reactButton = useRef<HTMLButtonElement>(null);
  const [pinning, setPinning] = useState(false);
  const [picker, setPicker] = useState(false);
  const [reporting, setReporting] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const pinned = !!message.pinnedAt;
  const live = !message.isDeleted;
  const scope: ReactionScope = { kind: 'channel', channelId: message.channelId, serverId };

  const togglePin = () => {
    if (pinning) return;
    setPinning(true);
    setPinned(message.channelId, message.id, !pinned)
      .then(() => {
        onPinChanged();
        success(t(pinned ? 'chat.unpinned' : 'chat.pinned'));
      })
      .catch((err: unknown) => {
        warnFailure('[chat] pin failed', err);
        errorToast(describeError(err, 'chat.pinUpdateFailed'));
      })
      .finally(() => {
        if (mounted.current) setPinning(false);
      });
  };

  const remove = async () => {
    try {
      await deleteChannelMessage(message.channelId, message.id);
    } catch (err) {
      warnFailure('[chat] delete failed', err);
      errorToast(describeError(err, 'chat.deleteFailed'));
      throw err;
    }
  };

  return (
    <>
      <ActionButton label={t('chat.action.reply')} className="action-reply" onClick={() => onReply(message)}>
        ↩
      </ActionButton>
      {rights.manageMessages ? (
        <ActionButton
          label={t(pinned ? 'chat.action.unpin' : 'chat.action.pin')}
          className={`action-pin${pinned ? ' is-active' : ''}`}
          disabled={pinning}
          onClick={togglePin}
        >
          <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
            <path d={PIN_PATH} fill="currentColor" />
          </svg>
        </ActionButton>
      ) : null}
      {rights.addReactions && live ? (
        <ActionButton
          label={t('chat.action.react')}
          className="action-react"
          buttonRef={reactButton}
          opens={picker}
          onClick={() => setPicker((open) => !open)}
        >
          <SmileIcon />
        </ActionButton>
      ) : null}
      {!own && live ? (
        <ActionButton label={t('chat.action.report')} className="action-report" opens={reporting} onClick={() => setReporting(true)}>
          <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
            <path d="M3 15V2m0 0h8l-1.5 3L11 8H3" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinejoin="round" />
          </svg>
        </ActionButton>
      ) : null}
      {own && live ? (
        <ActionButton label={t('chat.action.edit')} className="action-edit" onClick={() => onEdit(message)}>
          ✎
        </ActionButton>
      ) : null}
      {live && (own || rights.manageMessages) ? (
        <ActionButton
          label={t('chat.action.delete')}
          className="action-delete is-danger"
          opens={deleting}
          onClick={() => setDeleting(true)}
        >
          <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
            <path
              d="M2.5 4h11M6 4V2.5h4V4m-6 0 .7 9.5h6.6L12 4"
              fill="none"
              stroke="currentColor"
              strokeWidth="1.4"
              strokeLinejoin="round"
            />
          </svg>
        </ActionButton>
      ) : null}
      {picker && reactButton.current ? (
        <ReactionPicker
          anchor={reactButton.current}
          source={emojiSource}
          onPick={(choice) => pickReaction(scope, message.id, choice)}
          onClose={() => setPicker(false)}
        />
      ) : null}
      {reporting ? (
        <ReportMessageDialog place={{ channelId: message.channelId }} messageId={message.id} onClose={() => setReporting(false)} />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          kicker={t('chat.deleteDialog.kicker')}
          title={t('chat.action.delete')}
          body={t('chat.deleteConfirm')}
          confirmLabel={t('common.delete')}
          busyLabel={t('common.deleting')}
          danger
          onConfirm={remove}
          onClose={() => setDeleting(false)}
        />
      ) : null}
    </>
  );
}
