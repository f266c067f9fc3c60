// Buttons the channel and conversation composers share: the GIF tool (not offered, and says so), the emoji
// tool that opens the emoji picker, and the send button.
import { useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { ReactionPicker } from '../actions/ReactionPicker';

export function ComposerTools({ disabled, onEmoji }: { disabled: boolean; onEmoji: (emoji: string) => void }) {
  const { t } = useI18n();
  const button = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      <span className="composer-tool-hint" title={t('chat.gifUnavailable')}>
        <button type="button" className="composer-tool" aria-label={t('chat.addGif')} disabled>
          GIF
        </button>
        <span className="visually-hidden">{t('chat.gifUnavailable')}</span>
      </span>
      <button
        ref={button}
        type="button"
        className="composer-tool composer-emoji"
        aria-label={t('chat.emoji')}
        title={t('chat.emoji')}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen((shown) => !shown)}
      >
        ☺
      </button>
      {open && button.current ? (
        <ReactionPicker
          anchor={button.current}
          source={null}
          purpose="insert"
          onPick={(choice) => {
            if (choice.kind === 'unicode') onEmoji(choice.unicodeEmoji);
          }}
          onClose={() => setOpen(false)}
        />
      ) : null}
    </>
  );
}

export function SendButton({
  sending,
  disabled,
  onSend,
  className,
}: {
  sending: boolean;
  disabled: boolean;
  onSend: () => void;
  className?: string;
}) {
  const { t } = useI18n();
  const label = t(sending ? 'chat.sending' : 'chat.send');
  const classes = ['composer-send', className, sending ? 'is-busy' : null].filter(Boolean).join(' ');
  return (
    <button type="button" className={classes} aria-label={label} title={label} disabled={disabled} onClick={onSend}>
      <span aria-hidden="true">{sending ? '…' : '➤'}</span>
    </button>
  );
}
