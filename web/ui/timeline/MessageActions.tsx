// The hover action bar of a message: reply and, on one's own messages, edit.
import { useI18n } from '../../core/i18n';
import type { ChannelMessage } from '../../core/messages/records';

export interface MessageActionsProps {
  message: ChannelMessage;
  own: boolean;
  onReply: (message: ChannelMessage) => void;
  onEdit: (message: ChannelMessage) => void;
}

export function MessageActions({ message, own, onReply, onEdit }: MessageActionsProps) {
  const { t } = useI18n();
  return (
    <>
      <button type="button" className="message-action" aria-label={t('chat.action.reply')} title={t('chat.action.reply')} onClick={() => onReply(message)}>
        ↩
      </button>
      {own && !message.isDeleted ? (
        <button type="button" className="message-action" aria-label={t('chat.action.edit')} title={t('chat.action.edit')} onClick={() => onEdit(message)}>
          ✎
        </button>
      ) : null}
    </>
  );
}
