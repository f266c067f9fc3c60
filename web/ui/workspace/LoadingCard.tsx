import { useI18n } from '../../core/i18n';

/** Shown by the workspace page until its boot has finished. */
export function LoadingCard() {
  const { t } = useI18n();
  return (
    <div className="stage-center">
      <section className="loading-card glass panel" aria-busy="true" aria-labelledby="loading-card-title">
        <span className="kicker">{t('app.page.loading.kicker')}</span>
        <h1 id="loading-card-title">{t('app.page.loading.title')}</h1>
        <p className="muted">{t('app.page.loading.body')}</p>
        <div className="progress-indeterminate" aria-hidden="true" />
        <p className="loading-status" role="status">
          <span className="loading-dot" aria-hidden="true" />
          {t('app.page.loading.status')}
        </p>
      </section>
    </div>
  );
}
