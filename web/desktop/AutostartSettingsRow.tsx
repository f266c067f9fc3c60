import { useEffect, useRef, useState } from 'react';
import { describeError } from '../core/api/errors';
import { useI18n } from '../core/i18n';
import { toast as appToasts } from '../core/toast/toastStore';
import { SettingsHeader, SwitchRow } from '../widgets/SettingsParts';
import { isDesktopHost } from './bridge';
import { isAutostartEnabled, setAutostartEnabled } from './autostart';

/** The application's toast functions (success and error). */
export interface AutostartRowToasts {
  success(message: string): void;
  error(message: string): void;
}

export function AppSettingsHeader() {
  const { t } = useI18n();
  return <SettingsHeader kicker={t('settings.app.kicker')} title={t('settings.app.title')} subtitle={t('settings.app.subtitle')} />;
}

export function AutostartSettingsRow({ toast = appToasts }: { toast?: AutostartRowToasts }) {
  const { t } = useI18n();
  const inHost = isDesktopHost();
  const [enabled, setEnabled] = useState(false);
  const [loaded, setLoaded] = useState(!inHost);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  const latest = useRef({ toast, t });
  latest.current = { toast, t };

  useEffect(() => {
    mounted.current = true;
    if (!inHost) return;
    isAutostartEnabled()
      .then((value) => {
        if (mounted.current) setEnabled(value);
      })
      .catch(() => {
        if (mounted.current) latest.current.toast.error(latest.current.t('settings.toast.autostartFailed'));
      })
      .finally(() => {
        if (mounted.current) setLoaded(true);
      });
    return () => {
      mounted.current = false;
    };
  }, [inHost]);

  const toggle = async () => {
    if (!inHost || busy) return;
    const next = !enabled;
    setBusy(true);
    try {
      await setAutostartEnabled(next);
      if (!mounted.current) return;
      setEnabled(next);
      const { toast: toasts, t: translate } = latest.current;
      toasts.success(translate(next ? 'settings.toast.autostartEnabled' : 'settings.toast.autostartDisabled'));
    } catch (failure) {
      if (!mounted.current) return;
      latest.current.toast.error(describeError(failure, 'settings.toast.autostartFailed'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <SwitchRow
      title={t('settings.app.autostartTitle')}
      subtitle={inHost ? t('settings.app.autostartSubtitle') : t('settings.app.autostartUnavailable')}
      on={enabled}
      disabled={!inHost || !loaded || busy}
      onToggle={() => void toggle()}
    />
  );
}
