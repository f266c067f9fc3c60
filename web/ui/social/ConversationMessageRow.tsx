// One message of a direct or group conversation: avatar, author, time, the reply it quotes, the invite card
// or the text with its links and preview card, and the reactions. Own messages sit on the other side.
import { memo, useState } from 'react';
import { formatTime, useI18n } from '../../core/i18n';
import type { ConversationMessage } from '../../core/messages/records';
import { Avatar } from '../../widgets/Avatar';
import { Tooltip } from '../../widgets/Tooltip';
import { ReactionTray } from '../actions/ReactionTray';
import { ReportMessageDialog } from '../actions/ReportDialog';
import { LinkPreviewCard } from '../timeline/LinkPreviewCard';
import { previewText, REPLY_PREVIEW_LENGTH } from '../timeline/messageRules';
import { RichContent } from '../timeline/RichContent';
import { MessageTime } from '../timeline/MessageRow';
import { fullMessageTime } from '../timeline/messageTime';
import { InviteCard } from './InviteCard';
import { inviteCodeOf, MESSAGE_TIME } from './socialLooks';

export interface ConversationMessageRowProps {
  message: ConversationMessage;
  own: boolean;
  onJoinInvite: (code: string) => Promise<void>;
}

function ReportButton({ message }: { message: ConversationMessage }) {
  const { t } = useI18n();
  const [reporting, setReporting] = useState(false);
  const label = t('chat.action.report');
  return (
    <>
      <Tooltip text={label}>
        <button type="button" className="conversation-message-report" aria-label={label} onClick={() => setReporting(true)}>
          !
        </button>
      </Tooltip>
      {reporting ? (
        <ReportMessageDialog
          place={{ conversationId: message.conversationId }}
          messageId={message.id}
          onClose={() => setReporting(false)}
        />
      ) : null}
    </>
  );
}

function ConversationMessageRowView({ message, own, onJoinInvite }: ConversationMessageRowProps) {
  const { t, locale } = useI18n();
  const code = inviteCodeOf(message.content);
  const reply = message.replyTo;
  let replyText: string | null = null;
  if (reply)
    replyText = reply.isDeleted
      ? t('chat.deletedMessage')
      : inviteCodeOf(reply.content)
        ? t('social.conversationCenter.inviteReply')
        : previewText(reply.content, REPLY_PREVIEW_LENGTH);
  const content = message.content.trim() ? message.content : '';
  const author = message.authorDisplayName || message.authorUsername;

  return (
    <article className={`conversation-message${own ? ' is-own' : ''}`} data-message-id={message.id}>
      <Avatar id={message.authorId} name={author} imageUrl={message.authorAvatarUrl} size={32} className="conversation-message-avatar" />
      <div className="conversation-message-main">
        <div className="conversation-message-head">
          <span className="conversation-message-author">{author}</span>
          <MessageTime
            className="conversation-message-time"
            value={message.createdAt}
            short={formatTime(message.createdAt, MESSAGE_TIME, locale)}
            full={fullMessageTime(message.createdAt, locale, t)}
          />
          {message.editedAt ? <span className="conversation-message-edited">{t('chat.edited')}</span> : null}
          {!own && !message.isDeleted ? <ReportButton message={message} /> : null}
        </div>
        <div className="conversation-message-bubble">
          {reply ? (
            <div className="message-reply">
              <span className="message-reply-author">{reply.authorDisplayName}</span>
              <span className="message-reply-text">{replyText}</span>
            </div>
          ) : null}
          {message.isDeleted ? (
            <p className="conversation-message-content is-deleted">{t('chat.deletedMessage')}</p>
          ) : code ? (
            <InviteCard code={code} onJoin={onJoinInvite} />
          ) : content ? (
            <p className="conversation-message-content">
              <RichContent content={content} />
            </p>
          ) : null}
          {!code && message.linkPreview && !message.isDeleted ? <LinkPreviewCard preview={message.linkPreview} /> : null}
          {!message.isDeleted ? (
            <ReactionTray
              scope={{ kind: 'conversation', conversationId: message.conversationId }}
              messageId={message.id}
              reactions={message.reactions}
              canAdd
              canManage={false}
              emojiSource={{ kind: 'user' }}
            />
          ) : null}
        </div>
      </div>
    </article>
  );
}

export const ConversationMessageRow = memo(ConversationMessageRowView);
