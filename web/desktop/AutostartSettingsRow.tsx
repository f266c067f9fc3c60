import { useEffect, useRef, useState } from 'react';
import { isDesktopHost } from './bridge';
import { isAutostartEnabled, setAutostartEnabled } from './autostart';
import './autostartSettingsRow.css';

type Translate = (key: string, params?: Record<string, string | number | null | undefined>) => string;

/** What the row needs from the rest of the application: texts, toasts and the error text of a failure. */
export interface AutostartRowServices {
  t: Translate;
  success(message: string): void;
  error(message: string): void;
  /** The localised text for a failed call, falling back to the text of `fallbackKey`. */
  describeError(error: unknown, fallbackKey: string): string;
}

export function AppSettingsHeader({ t }: { t: Translate }) {
  return (
    <header className="settings-app-header">
      <p className="settings-app-kicker">{t('settings.app.kicker')}</p>
      <h2 className="settings-app-title">{t('settings.app.title')}</h2>
      <p className="settings-app-subtitle">{t('settings.app.subtitle')}</p>
    </header>
  );
}

export function AutostartSettingsRow({ services }: { services: AutostartRowServices }) {
  const inHost = isDesktopHost();
  const [enabled, setEnabled] = useState(false);
  const [loaded, setLoaded] = useState(!inHost);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  const latest = useRef(services);
  latest.current = services;

  useEffect(() => {
    mounted.current = true;
    if (!inHost) return;
    isAutostartEnabled()
      .then((value) => {
        if (mounted.current) setEnabled(value);
      })
      .catch(() => {
        if (mounted.current) latest.current.error(latest.current.t('settings.toast.autostartFailed'));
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
      const { success, t } = latest.current;
      success(t(next ? 'settings.toast.autostartEnabled' : 'settings.toast.autostartDisabled'));
    } catch (failure) {
      if (!mounted.current) return;
      const { error, describeError } = latest.current;
      error(describeError(failure, 'settings.toast.autostartFailed'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const { t } = services;
  const title = t('settings.app.autostartTitle');
  return (
    <div className="settings-app-row">
      <div className="settings-app-row-copy">
        <p className="settings-app-row-title">{title}</p>
        <p className="settings-app-row-subtitle">
          {inHost ? t('settings.app.autostartSubtitle') : t('settings.app.autostartUnavailable')}
        </p>
      </div>
      <button
        type="button"
        className={`toggle-switch${enabled ? ' is-on' : ''}`}
        aria-pressed={enabled}
        aria-label={title}
        disabled={!inHost || !loaded || busy}
        onClick={() => void toggle()}
      >
        <span className="toggle-switch-thumb" aria-hidden="true" />
      </button>
    </div>
  );
}
