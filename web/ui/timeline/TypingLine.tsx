// Who is typing in a channel or conversation. Always present, so the layout does not move.
import { useI18n, type I18n } from '../../core/i18n';
import { typingIn, useConnectionStore, type TypingEntry } from '../../core/realtime/connectionStore';

const nameOf = (entry: TypingEntry) => entry.displayName || entry.username;

export function typingText(entries: readonly TypingEntry[], t: I18n['t']): string {
  if (entries.length === 0) return '';
  if (entries.length === 1) return t('typing.one', { name: nameOf(entries[0]) });
  if (entries.length === 2) return t('typing.two', { first: nameOf(entries[0]), second: nameOf(entries[1]) });
  return t('typing.many', { count: entries.length });
}

export function TypingLine({ scopeId }: { scopeId: string }) {
  const { t } = useI18n();
  // The line reads the text it shows, not the list: signals renewing people already listed reorder the list
  // (or copy it) without changing what is drawn, and then nothing draws again.
  const text = useConnectionStore((state) => typingText(typingIn(state, scopeId), t));
  return (
    <div className="typing-line" aria-live="polite">
      {text ? (
        <>
          <span className="typing-dots" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          <span className="typing-text">{text}</span>
        </>
      ) : null}
    </div>
  );
}
