import { useId } from 'react';
import { formatDate, useI18n } from '../../core/i18n';
import { Dialog } from '../../widgets/Dialog';
import type { LegalDocument } from '../../core/api';

export function LegalReader({ document: doc, onClose }: { document: LegalDocument; onClose: () => void }) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const summaryId = useId();
  return (
    <Dialog labelledBy={titleId} describedBy={summaryId} onClose={onClose} className="is-wide legal-reader">
      <header className="dialog-head">
        {doc.eyebrow ? <span className="kicker">{doc.eyebrow}</span> : null}
        <h2 id={titleId}>{doc.title}</h2>
        <p id={summaryId} className="muted">
          {doc.summary}
        </p>
        <p className="legal-version">{t('login.legal.version', { value: formatDate(doc.updatedAt, undefined, locale) })}</p>
      </header>
      <div className="dialog-body">
        {(Array.isArray(doc.sections) ? doc.sections : []).map((section, index) => (
          <section key={index} className="card legal-section">
            <h3>{section.title}</h3>
            {section.paragraphs?.map((paragraph, i) => <p key={i}>{paragraph}</p>)}
            {section.bullets && section.bullets.length > 0 ? (
              <ul>
                {section.bullets.map((bullet, i) => (
                  <li key={i}>{bullet}</li>
                ))}
              </ul>
            ) : null}
          </section>
        ))}
      </div>
      <footer className="dialog-foot">
        <button type="button" className="btn btn-secondary" onClick={onClose} data-autofocus>
          {t('common.close')}
        </button>
      </footer>
    </Dialog>
  );
}
