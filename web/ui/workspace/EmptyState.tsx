import { useI18n } from '../../core/i18n';
import { Tooltip } from '../../widgets/Tooltip';
import { laterFeatures } from './laterFeatures';

/** The centre of the workspace when no server is open. */
export function EmptyState() {
  const { t } = useI18n();
  const addServer = laterFeatures.openCreateOrJoinServer;
  return (
    <section className="empty-state" aria-labelledby="empty-state-title">
      <span className="kicker">{t('empty.kicker')}</span>
      <span className="empty-state-mark" aria-hidden="true">
        +
      </span>
      <h2 id="empty-state-title">{t('empty.title')}</h2>
      <p className="muted">{t('empty.body')}</p>
      <Tooltip text={addServer ? t('empty.addServer') : t('app.page.notAvailableYet')} side="below">
        <button
          type="button"
          className="btn btn-primary empty-state-add"
          aria-disabled={addServer ? undefined : true}
          onClick={() => addServer?.()}
        >
          {t('empty.addServer')}
        </button>
      </Tooltip>
    </section>
  );
}
