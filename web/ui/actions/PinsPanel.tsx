// The channel's pinned messages in an overlay over the channel view, most recently pinned first. It reads
// the list when it opens, when the channel changes and whenever a pin changes; a click jumps to the message.
import { useEffect, useId, useState } from 'react';
import { describeError, failureSummary } from '../../core/api/errors';
import { useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { loadPins } from '../../core/messages/messageSearch';
import type { ChannelMessage } from '../../core/messages/records';
import { entryTime, MessageEntry, usePreview } from './MessageEntry';
import './actions.css';

export const PIN_PREVIEW_LENGTH = 160;

export interface PinsPanelProps {
  serverId: string;
  channelId: string;
  open: boolean;
  /** Raised by every pin change. */
  refresh: number;
  onClose: () => void;
}

type Pins = { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; messages: ChannelMessage[] };

export function PinsPanel({ serverId, channelId, open, refresh, onClose }: PinsPanelProps) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const preview = usePreview();
  const [pins, setPins] = useState<Pins>({ state: 'loading' });

  useEffect(() => {
    if (!open) return;
    let wanted = true;
    setPins((current) => (current.state === 'ready' ? current : { state: 'loading' }));
    loadPins(channelId).then(
      (messages) => wanted && setPins({ state: 'ready', messages }),
      (err: unknown) => {
        console.warn('[chat] pins failed', failureSummary(err));
        if (wanted) setPins({ state: 'failed', message: describeError(err, 'chat.pinsLoadFailed') });
      },
    );
    return () => {
      wanted = false;
    };
  }, [open, channelId, refresh]);

  if (!open) return null;

  const jump = (message: ChannelMessage) => {
    useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId: message.id, source: 'reply' });
    onClose();
  };

  return (
    <section className="channel-overlay pins-panel glass" aria-labelledby={titleId}>
      <header className="channel-overlay-head">
        <div>
          <span className="kicker">{t('chat.pins.kicker')}</span>
          <h3 id={titleId}>{t('chat.pins.panelTitle')}</h3>
          <p className="muted channel-overlay-line">
            {pins.state === 'ready' ? t('chat.pins.count', { count: pins.messages.length }) : t('common.loading')}
          </p>
        </div>
        <button type="button" className="btn btn-ghost is-compact channel-overlay-close" aria-label={t('chat.pins.closeAria')} title={t('chat.pins.closeAria')} onClick={onClose}>
          ×
        </button>
      </header>
      <div className="channel-overlay-body">
        {pins.state === 'loading' ? (
          <p className="muted">{t('chat.pins.loading')}</p>
        ) : pins.state === 'failed' ? (
          <div className="channel-overlay-error" role="alert">
            <strong>{t('chat.pins.errorTitle')}</strong>
            <p className="muted">{pins.message}</p>
          </div>
        ) : pins.messages.length === 0 ? (
          <p className="muted">{t('chat.pins.empty')}</p>
        ) : (
          <ul className="message-entries">
            {pins.messages.map((message) => (
              <MessageEntry
                key={message.id}
                message={message}
                time={entryTime(message.pinnedAt ?? message.createdAt, locale) ?? t('notifications.time.justNow')}
                text={preview(message, PIN_PREVIEW_LENGTH)}
                onOpen={() => jump(message)}
              />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
