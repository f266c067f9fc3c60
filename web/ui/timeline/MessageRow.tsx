// One message of the channel timeline: the header of a group or the compact time of a continuation, and the
// bubble with the pinned badge, the reply preview, the content, the link preview, the attachments and the
// reactions.
import { memo, type MouseEvent, type ReactNode } from 'react';
import { formatTime, useI18n } from '../../core/i18n';
import { fullMessageTime, MESSAGE_ROW_TIME } from './messageTime';
import { serviceAddress } from '../../core/urls';
import { revealHiddenCharacters } from '../../core/otherText';
import type { Attachment, ChannelMessage } from '../../core/messages/records';
import { AttachmentList } from './AttachmentList';
import { LinkPreviewCard } from './LinkPreviewCard';
import type { MentionDirectory } from './mentionTokens';
import { replyPreview } from './messageRules';
import { RichContent, type OpenMember, type OpenMemberMenu } from './RichContent';

export interface MessageRowProps {
  message: ChannelMessage;
  showHeader: boolean;
  highlighted: boolean;
  unreadRecent: boolean;
  own: boolean;
  mentions: MentionDirectory;
  onOpenMember?: OpenMember;
  /** The member menu on a secondary click on the author. */
  onMemberMenu?: OpenMemberMenu;
  onOpenImage: (message: ChannelMessage, attachment: Attachment) => void;
  /** Leads to the message a reply quotes. */
  onJumpToMessage?: (messageId: string) => void;
  /** The in-place editor while the message is edited (null otherwise), shown instead of the bubble. */
  renderEditor?: (message: ChannelMessage) => ReactNode | null;
  /** The hover action bar (reply, edit and the message actions). */
  renderActions?: (message: ChannelMessage) => ReactNode;
  /** The reactions tray, under the attachments of a message that is not deleted. */
  renderReactions?: (message: ChannelMessage) => ReactNode;
}

function Avatar({ message }: { message: ChannelMessage }) {
  const initial = (message.authorDisplayName || message.authorUsername).slice(0, 1).toUpperCase();
  const avatar = serviceAddress(message.authorAvatarUrl);
  return avatar ? (
    <img className="message-avatar-image" src={avatar} alt="" loading="lazy" />
  ) : (
    <span className="message-avatar-initial">{initial}</span>
  );
}

function ReplyPreview({
  message,
  mentions,
  onJump,
}: {
  message: ChannelMessage;
  mentions: MentionDirectory;
  onJump?: (messageId: string) => void;
}) {
  const { t } = useI18n();
  const reply = message.replyTo;
  if (!reply) return null;
  const text = replyPreview(reply, mentions);
  const body = (
    <>
      <span className="message-reply-author">{revealHiddenCharacters(reply.authorDisplayName)}</span>
      <span className="message-reply-text">{text ?? t('chat.deletedMessage')}</span>
    </>
  );
  // A reply to a message that still exists leads to it.
  const target = reply.id && !reply.isDeleted ? reply.id : null;
  return target && onJump ? (
    <button type="button" className="message-reply is-link" onClick={() => onJump(target)}>
      {body}
    </button>
  ) : (
    <div className="message-reply">{body}</div>
  );
}

/** The hours and minutes a row shows, with the full date and time as its tooltip and for screen readers. */
export function MessageTime({ className, value, short, full }: { className: string; value: string; short: string; full: string }) {
  return (
    <time className={className} dateTime={value} title={full}>
      <span aria-hidden="true">{short}</span>
      <span className="visually-hidden">{full}</span>
    </time>
  );
}

function MessageRowView({
  message,
  showHeader,
  highlighted,
  unreadRecent,
  own,
  mentions,
  onOpenMember,
  onMemberMenu,
  onOpenImage,
  onJumpToMessage,
  renderEditor,
  renderActions,
  renderReactions,
}: MessageRowProps) {
  const { t, locale } = useI18n();
  const editor = renderEditor?.(message) ?? null;
  const actions = editor ? null : renderActions?.(message);
  const time = formatTime(message.createdAt, MESSAGE_ROW_TIME, locale);
  const fullTime = fullMessageTime(message.createdAt, locale, t);
  const classes = ['message-row', showHeader ? 'has-header' : 'is-continuation'];
  if (own) classes.push('is-own');
  if (highlighted) classes.push('is-highlighted');
  if (unreadRecent) classes.push('is-unread-recent');
  const openAuthor = onOpenMember ? (anchor: HTMLElement) => onOpenMember(message.authorId, anchor, 'message-author') : null;
  const authorMenu = onMemberMenu
    ? (event: MouseEvent) => {
        event.preventDefault();
        onMemberMenu(message.authorId, { x: event.clientX, y: event.clientY });
      }
    : undefined;
  const content = message.content.trim() ? message.content : '';

  return (
    <article className={classes.join(' ')} data-message-id={message.id} tabIndex={-1}>
      <div className="message-gutter">
        {showHeader ? (
          openAuthor ? (
            <button
              type="button"
              className="message-avatar"
              aria-label={message.authorDisplayName}
              onClick={(event) => openAuthor(event.currentTarget)}
              onContextMenu={authorMenu}
            >
              <Avatar message={message} />
            </button>
          ) : (
            <span className="message-avatar" aria-hidden="true">
              <Avatar message={message} />
            </span>
          )
        ) : (
          <MessageTime className="message-compact-time" value={message.createdAt} short={time} full={fullTime} />
        )}
      </div>
      <div className="message-main">
        {showHeader ? (
          <div className="message-header">
            {openAuthor ? (
              <button
                type="button"
                className="message-author"
                onClick={(event) => openAuthor(event.currentTarget)}
                onContextMenu={authorMenu}
              >
                {revealHiddenCharacters(message.authorDisplayName)}
              </button>
            ) : (
              <span className="message-author">{revealHiddenCharacters(message.authorDisplayName)}</span>
            )}
            <MessageTime className="message-time" value={message.createdAt} short={time} full={fullTime} />
          </div>
        ) : null}
        {editor ?? (
          <div className="message-bubble">
            {message.pinnedAt ? <span className="message-pinned-badge">{t('chat.pinnedBadge')}</span> : null}
            <ReplyPreview message={message} mentions={mentions} onJump={onJumpToMessage} />
            {content ? (
              <div className="message-content">
                <RichContent content={content} mentions={mentions} onOpenMember={onOpenMember} />
                {message.editedAt ? <span className="message-edited"> {t('chat.edited')}</span> : null}
              </div>
            ) : null}
            {message.linkPreview ? <LinkPreviewCard preview={message.linkPreview} /> : null}
            <AttachmentList
              channelId={message.channelId}
              messageId={message.id}
              attachments={message.attachments}
              onOpenImage={(attachment) => onOpenImage(message, attachment)}
            />
            {!message.isDeleted ? renderReactions?.(message) : null}
          </div>
        )}
      </div>
      {actions ? <div className="message-actions">{actions}</div> : null}
    </article>
  );
}

export const MessageRow = memo(MessageRowView);
