// One message in the pins or the search panel: author, time and a preview; choosing it jumps to the message
// in the timeline.
import { dateTimeFormat, useI18n, type Locale } from '../../core/i18n';
import { cutPreview } from '../../core/messages/messageSearch';
import type { ChannelMessage } from '../../core/messages/records';
import { mentionsAsLabels } from '../timeline/mentionTokens';
import { useMentionDirectory } from '../timeline/useMentionDirectory';

const ENTRY_TIME: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };

/** Two-digit day, short month, two-digit hour and minute; null when the time cannot be read. */
export function entryTime(iso: string | null | undefined, locale: Locale): string | null {
  if (!iso) return null;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return null;
  return dateTimeFormat(locale, ENTRY_TIME).format(date);
}

/**
 * The preview of a message: the excerpt the service chose, else its text cut at `limit`, else the attachment
 * count, else "No content available". Mentions read "@" and the name, as in the timeline.
 */
export function usePreview(serverId: string): (message: ChannelMessage, limit: number, excerpt?: string | null) => string {
  const { t } = useI18n();
  const directory = useMentionDirectory(serverId);
  return (message, limit, excerpt) =>
    (excerpt ? mentionsAsLabels(excerpt, directory) : null) ??
    cutPreview(mentionsAsLabels(message.content, directory), limit) ??
    (message.attachments.length > 0 ? t('chat.attachmentCount', { count: message.attachments.length }) : t('chat.contentUnavailable'));
}

export function MessageEntry({ message, time, text, onOpen }: { message: ChannelMessage; time: string; text: string; onOpen: () => void }) {
  return (
    <li>
      <button type="button" className="message-entry" data-message-id={message.id} onClick={onOpen}>
        <span className="message-entry-head">
          <strong className="message-entry-author">{message.authorDisplayName}</strong>
          <time className="message-entry-time" dateTime={message.pinnedAt ?? message.createdAt}>
            {time}
          </time>
        </span>
        <span className="message-entry-text">{text}</span>
      </button>
    </li>
  );
}
