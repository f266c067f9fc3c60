import { useState } from 'react';
import { describeError } from '../core/api/errors';
import { appVersion, installedByPackageManager } from '../core/config';
import { useI18n } from '../core/i18n';
import { error as showError, info as showInfo, success as showSuccess } from '../core/toast/toastStore';
import { useMounted } from '../widgets/useMounted';
import { appUpdateSummary } from './appUpdateSummary';
import { AppSettingsHeader, AutostartSettingsRow } from './AutostartSettingsRow';
import { isDesktopHost } from './bridge';
import { checkForAppUpdate, installAppUpdate, type AppUpdateInfo } from './updater';
import './appSettingsPanel.css';
import { warnFailure } from '../core/diagnostics';

/** The application tab of the settings: start at login and the updates section. */
export function AppSettingsPanel() {
  return (
    <div className="settings-app-panel">
      <AppSettingsHeader />
      <AutostartSettingsRow />
      <UpdatesSection />
    </div>
  );
}

type Busy = 'idle' | 'checking' | 'installing';

/**
 * Check and install by hand; the installation's progress is shown by nothing here (the host restarts the app).
 * A packaged installation only says where its updates come from: the system's package manager.
 */
export function UpdatesSection() {
  const { t, locale } = useI18n();
  const inHost = isDesktopHost();
  const packaged = inHost && installedByPackageManager();
  const mounted = useMounted();
  const [busy, setBusy] = useState<Busy>('idle');
  const [update, setUpdate] = useState<AppUpdateInfo | null>(null);

  const check = async () => {
    if (!inHost) {
      showInfo(t('settings.toast.updaterUnavailable'));
      return;
    }
    setBusy('checking');
    try {
      const found = await checkForAppUpdate();
      if (!mounted.current) return;
      setUpdate(found);
      if (found) showInfo(t('settings.toast.updateReady', { version: found.version }));
      else showSuccess(t('settings.toast.updateAlreadyCurrent'));
    } catch (error) {
      warnFailure('[updater] update check failed', error);
      showError(describeError(error, 'settings.toast.updateCheckFailed'));
    } finally {
      if (mounted.current) setBusy('idle');
    }
  };

  const install = async () => {
    if (!update) return;
    setBusy('installing');
    showInfo(t('settings.toast.updateInstallStarting', { version: update.version }));
    try {
      await installAppUpdate();
    } catch (error) {
      warnFailure('[updater] update installation failed', error);
      showError(describeError(error, 'settings.toast.updateInstallFailed'));
    } finally {
      if (mounted.current) setBusy('idle');
    }
  };

  return (
    <section className="settings-updates" aria-labelledby="settings-updates-title">
      <h3 id="settings-updates-title" className="settings-updates-title">
        {t('settings.profile.updatesTitle')}
      </h3>
      <p className="settings-app-row-subtitle settings-updates-version">
        {t('settings.profile.currentVersion', { version: appVersion() })}{' '}
        {t(
          packaged
            ? 'settings.profile.updatesFromPackageManager'
            : inHost
              ? 'settings.profile.updatesConfigured'
              : 'settings.profile.updatesNotConfigured',
        )}
      </p>
      {packaged ? null : (
        <div className="settings-updates-actions">
          <button type="button" className="btn btn-secondary is-compact" disabled={busy !== 'idle'} onClick={() => void check()}>
            {busy === 'checking' ? t('settings.profile.checkingUpdates') : t('settings.profile.checkUpdates')}
          </button>
        </div>
      )}
      {update ? (
        <div className="settings-app-row settings-update-available">
          <div className="settings-app-row-copy">
            <p className="settings-app-row-title">{t('settings.profile.availableUpdate', { version: update.version })}</p>
            <p className="settings-app-row-subtitle">{appUpdateSummary(update, locale)}</p>
          </div>
          <button type="button" className="btn btn-primary is-compact" disabled={busy !== 'idle'} onClick={() => void install()}>
            {busy === 'installing'
              ? t('settings.profile.installingUpdate')
              : t('settings.profile.installUpdate', { version: update.version })}
          </button>
        </div>
      ) : null}
    </section>
  );
}
