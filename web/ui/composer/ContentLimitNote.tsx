// The characters left before the service's message limit, shown near it and in warning colour past it.
import { formatNumber, t as translateNow, useI18n } from '../../core/i18n';
import { contentRoom, MESSAGE_CONTENT_LIMIT } from '../../core/messages/contentLimit';

export function ContentLimitNote({ content }: { content: string }) {
  const { t, locale } = useI18n();
  const room = contentRoom(content);
  if (!room.shown) return null;
  const count = formatNumber(Math.abs(room.remaining), undefined, locale);
  return (
    <span className={room.over ? 'composer-limit is-over' : 'composer-limit'} role="status">
      {room.over ? t('chat.limit.over', { count }) : t('chat.limit.remaining', { count })}
    </span>
  );
}

/** The refusal of a message over the limit, in the language of this moment. */
export function tooLongText(): string {
  return translateNow('chat.limit.tooLong', { max: formatNumber(MESSAGE_CONTENT_LIMIT) });
}
