import { create } from 'zustand';
import { t } from '../core/i18n';
import { describeError } from '../core/api/errors';
import { formatByteSize } from './formatByteSize';
import { appUpdatesItself, checkForAppUpdate, installAppUpdate, listenUpdaterProgress, type AppUpdateProgressPayload } from './updater';

export type StartupUpdatePhase = 'idle' | 'checking' | 'downloading' | 'error';

export interface StartupUpdateState {
  phase: StartupUpdatePhase;
  version: string | null;
  detail: string;
  /** Fraction downloaded, 0–1; null while the package size is unknown. */
  progress: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
}

export function idleStartupUpdate(): StartupUpdateState {
  return { phase: 'idle', version: null, detail: '', progress: null, downloadedBytes: 0, totalBytes: null };
}

export function checkingStartupUpdate(): StartupUpdateState {
  return {
    phase: 'checking',
    version: null,
    detail: t('app.updater.startupChecking'),
    progress: null,
    downloadedBytes: 0,
    totalBytes: null,
  };
}

export function initialStartupUpdate(updatesItself = appUpdatesItself()): StartupUpdateState {
  return updatesItself ? checkingStartupUpdate() : idleStartupUpdate();
}

/** The state after one progress event of the host. */
export function applyUpdaterProgress(state: StartupUpdateState, payload: AppUpdateProgressPayload): StartupUpdateState {
  switch (payload.kind) {
    case 'started':
      return {
        phase: 'downloading',
        version: payload.version,
        detail: t('app.updater.downloading'),
        progress: 0,
        downloadedBytes: 0,
        totalBytes: payload.contentLength ?? null,
      };
    case 'progress': {
      const downloaded = payload.downloadedBytes ?? state.downloadedBytes;
      const total = payload.contentLength ?? state.totalBytes;
      const known = total !== null && total > 0;
      return {
        phase: 'downloading',
        version: payload.version || state.version,
        detail: known
          ? t('app.updater.downloadProgressWithTotal', {
              downloaded: formatByteSize(downloaded),
              total: formatByteSize(total),
            })
          : t('app.updater.downloadProgress', { downloaded: formatByteSize(downloaded) }),
        progress: known ? Math.min(downloaded / total, 1) : null,
        downloadedBytes: downloaded,
        totalBytes: total,
      };
    }
    case 'finished':
      return {
        ...state,
        phase: 'downloading',
        version: payload.version || state.version,
        progress: 1,
        detail: t('app.updater.finishing'),
      };
    default:
      return state;
  }
}

interface StartupUpdateStore extends StartupUpdateState {
  replace: (next: StartupUpdateState) => void;
  applyProgress: (payload: AppUpdateProgressPayload) => void;
  fail: (detail: string) => void;
}

function pick(s: StartupUpdateStore): StartupUpdateState {
  const { phase, version, detail, progress, downloadedBytes, totalBytes } = s;
  return { phase, version, detail, progress, downloadedBytes, totalBytes };
}

export const useStartupUpdateStore = create<StartupUpdateStore>()((set) => ({
  ...initialStartupUpdate(),
  replace: (next) => set({ ...next }),
  applyProgress: (payload) => set((s) => applyUpdaterProgress(pick(s), payload)),
  fail: (detail) => set({ phase: 'error', detail }),
}));

export function startupUpdateState(): StartupUpdateState {
  return pick(useStartupUpdateStore.getState());
}

let currentRun = 0;
let stopCurrent: (() => void) | null = null;

/**
 * Checks for a newer release and installs it before the app can be used. Returns the cancel
 * operation; results of a cancelled or superseded run are ignored.
 */
export function startStartupUpdate(): () => void {
  stopCurrent?.();
  const run = ++currentRun;
  const store = useStartupUpdateStore.getState();
  if (!appUpdatesItself()) {
    useStartupUpdateStore.setState({ phase: 'idle' });
    stopCurrent = null;
    return () => {};
  }

  let active = true;
  const isCurrent = () => active && run === currentRun;
  let unlisten: (() => void) | null = null;
  const stop = () => {
    active = false;
    unlisten?.();
    unlisten = null;
    if (stopCurrent === stop) stopCurrent = null;
  };
  stopCurrent = stop;

  void listenUpdaterProgress((payload) => {
    if (isCurrent()) useStartupUpdateStore.getState().applyProgress(payload);
  }).then(
    (off) => {
      if (active) unlisten = off;
      else off();
    },
    () => {},
  );

  store.replace(checkingStartupUpdate());

  void (async () => {
    let found = false;
    try {
      const release = await checkForAppUpdate();
      if (!isCurrent()) return;
      if (!release) {
        useStartupUpdateStore.getState().replace(idleStartupUpdate());
        return;
      }
      found = true;
      useStartupUpdateStore.getState().replace({
        phase: 'downloading',
        version: release.version,
        detail: release.notes?.trim() || t('app.updater.updateFound'),
        progress: 0,
        downloadedBytes: 0,
        totalBytes: null,
      });
      await installAppUpdate();
    } catch (error) {
      if (!isCurrent()) return;
      if (!found) {
        // Without a known release the app stays usable; the check is tried again next start.
        useStartupUpdateStore.getState().replace(idleStartupUpdate());
      } else {
        useStartupUpdateStore.getState().fail(describeError(error, 'app.updater.downloadFailed'));
      }
    }
  })();

  return stop;
}

/** Runs the flow again (the retry of the start-up screen). */
export function retryStartupUpdate(): void {
  startStartupUpdate();
}

/** Cancels whichever run is current (the root view going away). */
export function stopStartupUpdate(): void {
  stopCurrent?.();
}
