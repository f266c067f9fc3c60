// The push-to-talk part of the Voice & video settings: the shortcut button that captures a new key
// combination, "Use default", and what the registration with the desktop app answered.
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { usePreferencesStore } from '../../core/preferences/store';
import { resetPushToTalkShortcut } from '../pushToTalk';
import { useVoiceStore } from '../voiceStore';
import { DEFAULT_PUSH_TO_TALK_SHORTCUT, formatShortcut, shortcutFromKeyEvent } from '../shortcut';

export function PushToTalkSettings({ labelId }: { labelId: string }) {
  const { t } = useI18n();
  const shortcut = usePreferencesStore((state) => state.pushToTalkShortcut);
  const status = usePreferencesStore((state) => state.pushToTalkRegistrationStatus);
  const registrationError = usePreferencesStore((state) => state.pushToTalkRegistrationError);
  const held = useVoiceStore((state) => state.pushToTalkPressed);
  const [capturing, setCapturing] = useState(false);
  const [captureError, setCaptureError] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);

  // While capturing, every key press of the window comes here first and goes no further.
  useEffect(() => {
    if (!capturing) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const result = shortcutFromKeyEvent(event);
      if (result.error !== null) {
        setCaptureError(result.error);
        if (result.error === 'pushToTalk.captureCancelled') setCapturing(false);
        return;
      }
      usePreferencesStore.getState().setPushToTalkShortcut(result.shortcut);
      setCaptureError(null);
      setCapturing(false);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [capturing]);

  const start = () => {
    setCaptureError(null);
    setCapturing(true);
    button.current?.focus();
  };

  const hint =
    captureError !== null
      ? { text: t(captureError), error: true }
      : status === 'registered'
        ? { text: t('settings.audio.pushToTalkRegistered'), error: false }
        : (status === 'unsupported' || status === 'error') && registrationError
          ? { text: registrationError, error: status === 'error' }
          : null;

  return (
    <div className="ptt-settings">
      <span id={labelId} className="field-label">
        {t('settings.audio.pushToTalkLabel')}
      </span>
      <div className="ptt-row">
        <button
          ref={button}
          type="button"
          className={capturing ? 'btn btn-secondary ptt-capture is-active' : 'btn btn-secondary ptt-capture'}
          aria-labelledby={labelId}
          aria-describedby={`${labelId}-value`}
          aria-pressed={capturing}
          onClick={() => (capturing ? undefined : start())}
          onBlur={() => setCapturing(false)}
        >
          <span id={`${labelId}-value`} className="mono">
            {capturing ? t('settings.audio.pushToTalkCapture') : formatShortcut(shortcut)}
          </span>
        </button>
        <button type="button" className="btn btn-ghost" onClick={() => void resetPushToTalkShortcut()}>
          {t('settings.audio.pushToTalkReset')}
        </button>
        <span className={held ? 'voice-chip is-live ptt-held' : 'voice-chip ptt-held is-hidden'} role="status" data-held={held}>
          {held ? t('settings.audio.pushToTalkHeld') : null}
        </span>
      </div>
      <p className="settings-hint">{t('settings.audio.pushToTalkDefaultHint', { value: formatShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT) })}</p>
      {hint ? (
        <p className={hint.error ? 'settings-hint is-error' : 'settings-hint'} role={hint.error ? 'alert' : 'status'}>
          {hint.text}
        </p>
      ) : null}
    </div>
  );
}
