import { useI18n } from '../../core/i18n';
import { openCreateOrJoinServer } from './openers';

/** The centre of the workspace when no server is open. */
export function EmptyState() {
  const { t } = useI18n();
  return (
    <section className="empty-state" aria-labelledby="empty-state-title">
      <span className="kicker">{t('empty.kicker')}</span>
      <span className="empty-state-mark" aria-hidden="true">
        +
      </span>
      <h2 id="empty-state-title">{t('empty.title')}</h2>
      <p className="muted">{t('empty.body')}</p>
      <button type="button" className="btn btn-primary empty-state-add" onClick={openCreateOrJoinServer}>
        {t('empty.addServer')}
      </button>
    </section>
  );
}
