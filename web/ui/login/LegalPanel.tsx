import { useId } from 'react';
import type { LegalDocument } from '../../core/api';
import { formatDate, useI18n } from '../../core/i18n';
import { isAccepted, type AcceptedVersions } from './agreements';

/** The agreements of the registration form: one checkbox per required document, each with its reader. */
export function LegalPanel({
  documents,
  loading,
  error,
  accepted,
  onToggle,
  onOpen,
}: {
  /** The documents required for registration. */
  documents: readonly LegalDocument[];
  loading: boolean;
  error: string | null;
  accepted: AcceptedVersions;
  onToggle: (document: LegalDocument, ticked: boolean) => void;
  onOpen: (slug: string) => void;
}) {
  const { t, locale } = useI18n();
  const ids = useId();
  return (
    <fieldset className="legal-panel" aria-describedby={`${ids}-subtitle`}>
      <legend className="legal-title">{t('login.legal.title')}</legend>
      <p className="legal-subtitle" id={`${ids}-subtitle`}>
        {t('login.legal.subtitle')}
      </p>
      {loading ? (
        <div className="legal-loading" role="status">
          <div className="progress-indeterminate" aria-hidden="true" />
          <span>{t('login.legal.loading')}</span>
        </div>
      ) : null}
      {documents.length > 0 ? (
        <ul className="legal-list">
          {documents.map((doc) => {
            const checkboxId = `${ids}-${doc.slug}`;
            return (
              <li key={doc.slug} className="legal-item">
                <input
                  id={checkboxId}
                  type="checkbox"
                  className="checkbox"
                  checked={isAccepted(accepted, doc)}
                  onChange={(e) => onToggle(doc, e.target.checked)}
                  aria-describedby={`${checkboxId}-summary`}
                />
                <div className="legal-item-text">
                  <label htmlFor={checkboxId} className="legal-item-title">
                    {doc.title}
                  </label>
                  <p className="legal-item-summary" id={`${checkboxId}-summary`}>
                    {doc.summary}
                  </p>
                  <p className="legal-version">{t('login.legal.version', { value: formatDate(doc.updatedAt, undefined, locale) })}</p>
                </div>
                <button type="button" className="btn btn-ghost is-compact legal-open" onClick={() => onOpen(doc.slug)}>
                  {t('login.legal.open')}
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
      {error ? (
        <p className="field-error" role="alert">
          {error}
        </p>
      ) : null}
    </fieldset>
  );
}
