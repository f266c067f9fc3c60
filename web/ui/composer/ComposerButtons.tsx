// Buttons the channel and conversation composers share: the GIF and emoji buttons, which offer nothing yet
// and are drawn disabled, and the send button.
import { useI18n } from '../../core/i18n';

export function GifAndEmojiButtons() {
  const { t } = useI18n();
  return (
    <>
      <button type="button" className="composer-tool" aria-label={t('chat.addGif')} title={t('chat.addGif')} disabled>
        GIF
      </button>
      <button type="button" className="composer-tool" aria-label={t('chat.emoji')} title={t('chat.emoji')} disabled>
        ☺
      </button>
    </>
  );
}

export function SendButton({ sending, disabled, onSend, className }: { sending: boolean; disabled: boolean; onSend: () => void; className?: string }) {
  const { t } = useI18n();
  const label = t(sending ? 'chat.sending' : 'chat.send');
  const classes = ['composer-send', className, sending ? 'is-busy' : null].filter(Boolean).join(' ');
  return (
    <button type="button" className={classes} aria-label={label} title={label} disabled={disabled} onClick={onSend}>
      <span aria-hidden="true">{sending ? '…' : '➤'}</span>
    </button>
  );
}
