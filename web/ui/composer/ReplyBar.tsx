import { useI18n, type I18n } from '../../core/i18n';
import type { ChannelMessage } from '../../core/messages/records';
import { mentionsAsLabels, type MentionDirectory } from '../timeline/mentionTokens';
import { previewText } from '../timeline/messageRules';

export const REPLY_BAR_PREVIEW_LENGTH = 80;

/** The one-line preview of the message being replied to. */
export function replyBarText(target: ChannelMessage, directory: MentionDirectory, t: I18n['t']): string {
  if (target.isDeleted) return t('chat.deletedMessage');
  let text = mentionsAsLabels(target.content, directory).trim();
  if (!text && target.attachments.length === 1) text = target.attachments[0].fileName;
  else if (!text && target.attachments.length > 1) text = t('chat.replyAttachments', { count: target.attachments.length });
  return previewText(text, REPLY_BAR_PREVIEW_LENGTH);
}

export function ReplyBar({ target, directory, onClear }: { target: ChannelMessage; directory: MentionDirectory; onClear: () => void }) {
  const { t } = useI18n();
  return (
    <div className="reply-bar">
      <span className="reply-bar-kicker">{t('chat.replying')}</span>
      <span className="reply-bar-author">{target.authorDisplayName}</span>
      <span className="reply-bar-text">{replyBarText(target, directory, t)}</span>
      <button type="button" className="btn btn-ghost is-compact reply-bar-clear" aria-label={t('chat.clearReply')} onClick={onClear}>
        ×
      </button>
    </div>
  );
}
