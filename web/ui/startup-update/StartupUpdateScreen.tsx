import { useEffect } from 'react';
import { useI18n } from '../../core/i18n';
import { BrandMark } from '../../widgets/BrandMark';
import {
  retryStartupUpdate,
  startStartupUpdate,
  stopStartupUpdate,
  useStartupUpdateStore,
  type StartupUpdateState,
} from '../../desktop/startupUpdate';
import './startupUpdate.css';

/** Width of the bar in percent; a started download always shows a sliver. */
export function progressBarWidth(progress: number): number {
  return Math.max(8, Math.round(progress * 100));
}

/**
 * Runs the start-up update flow while the calling view is mounted (the root view calls it once).
 * Returns whether the update screen holds the stage.
 */
export function useStartupUpdate(): boolean {
  useEffect(() => {
    startStartupUpdate();
    return stopStartupUpdate;
  }, []);
  return useStartupUpdateStore((s) => s.phase !== 'idle');
}

export function StartupUpdateScreen() {
  const { t } = useI18n();
  const phase = useStartupUpdateStore((s) => s.phase);
  const version = useStartupUpdateStore((s) => s.version);
  const detail = useStartupUpdateStore((s) => s.detail);
  const progress = useStartupUpdateStore((s) => s.progress);

  const title =
    phase === 'checking'
      ? t('app.updater.prepareTitle')
      : phase === 'error'
        ? t('app.updater.errorTitle')
        : t('app.updater.installingTitle', { version });
  const meta = statusLine(t, { phase, progress });
  const indeterminate = progress === null;

  return (
    <section className="startup-update" data-phase={phase} aria-labelledby="startup-update-title">
      <div className="startup-update-panel">
        <BrandMark className="startup-update-mark" />
        <h1 id="startup-update-title" className="startup-update-title">
          {title}
        </h1>
        <p className="startup-update-detail">{detail}</p>
        <div
          className={indeterminate ? 'startup-update-bar is-indeterminate' : 'startup-update-bar'}
          role="progressbar"
          aria-label={title}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={indeterminate ? undefined : Math.round(progress * 100)}
        >
          <div className="startup-update-bar-fill" style={indeterminate ? undefined : { width: `${progressBarWidth(progress)}%` }} />
        </div>
        <p className="startup-update-meta" role="status">
          {meta}
        </p>
        {phase === 'error' ? (
          <button type="button" className="startup-update-retry" onClick={retryStartupUpdate}>
            {t('common.retry')}
          </button>
        ) : null}
      </div>
    </section>
  );
}

function statusLine(
  t: (key: string, params?: Record<string, string | number | null | undefined>) => string,
  { phase, progress }: Pick<StartupUpdateState, 'phase' | 'progress'>,
): string {
  if (phase === 'checking') return t('app.updater.metaChecking');
  if (phase === 'error') return t('app.updater.metaError');
  if (progress === null) return t('app.updater.metaPreparing');
  return t('app.updater.metaProgress', { value: Math.round(progress * 100) });
}
