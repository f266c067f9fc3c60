// The channel's pinned messages in an overlay over the channel view, most recently pinned first. It reads
// the list when it opens, when the channel changes and whenever a pin changes; a click jumps to the message.
import { useEffect, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { loadPins } from '../../core/messages/messageSearch';
import type { ChannelMessage } from '../../core/messages/records';
import { ChannelOverlay, OverlayError } from './ChannelOverlay';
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
  const preview = usePreview(serverId);
  const [pins, setPins] = useState<Pins>({ state: 'loading' });

  useEffect(() => {
    if (!open) return;
    let wanted = true;
    setPins((current) => (current.state === 'ready' ? current : { state: 'loading' }));
    loadPins(channelId).then(
      (messages) => wanted && setPins({ state: 'ready', messages }),
      (err: unknown) => {
        warnFailure('[chat] pins failed', err);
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
    <ChannelOverlay
      className="pins-panel"
      kicker={t('chat.pins.kicker')}
      title={t('chat.pins.panelTitle')}
      line={pins.state === 'ready' ? t('chat.pins.count', { count: pins.messages.length }) : t('common.loading')}
      closeLabel={t('chat.pins.closeAria')}
      onClose={onClose}
    >
      {pins.state === 'loading' ? (
        <p className="muted">{t('chat.pins.loading')}</p>
      ) : pins.state === 'failed' ? (
        <OverlayError title={t('chat.pins.errorTitle')} message={pins.message} />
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
    </ChannelOverlay>
  );
}
