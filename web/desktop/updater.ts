import { installedByPackageManager } from '../core/config';
import { t } from '../core/i18n';
import { invoke, isDesktopHost, listen } from './bridge';

/** Whether this app checks for and installs its own releases: the stand-alone desktop build does; a packaged one leaves that to the system's package manager, and a browser has nothing to update. */
export function appUpdatesItself(): boolean {
  return isDesktopHost() && !installedByPackageManager();
}

/** A newer release offered by the host. */
export interface AppUpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}

export type AppUpdateProgressKind = 'started' | 'progress' | 'finished' | 'error';

export interface AppUpdateProgressPayload {
  kind: AppUpdateProgressKind;
  version: string;
  contentLength: number | null;
  chunkLength: number | null;
  downloadedBytes: number | null;
}

export const UPDATER_PROGRESS_EVENT = 'vesmaro://updater-progress';

/** The newer release, or null when the running version is the latest. */
export async function checkForAppUpdate(): Promise<AppUpdateInfo | null> {
  if (!isDesktopHost()) throw new Error(t('app.updater.desktopOnly'));
  return (await invoke<AppUpdateInfo | null>('check_for_app_update')) ?? null;
}

/** Downloads and installs the newer release; on success the host restarts the app. */
export async function installAppUpdate(): Promise<void> {
  if (!isDesktopHost()) throw new Error(t('app.updater.desktopOnly'));
  await invoke<null>('install_app_update');
}

/** Passes every progress event of an installation to `handler`; resolves to the unlisten operation. */
export async function listenUpdaterProgress(handler: (payload: AppUpdateProgressPayload) => void): Promise<() => void> {
  if (!isDesktopHost()) return () => {};
  return listen<AppUpdateProgressPayload>(UPDATER_PROGRESS_EVENT, (event) => handler(event.payload));
}
