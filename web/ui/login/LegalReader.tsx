import { useId } from 'react';
import { formatDate, useI18n } from '../../core/i18n';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import type { LegalDocument } from '../../core/api';

export function LegalReader({ document: doc, onClose }: { document: LegalDocument; onClose: () => void }) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const summaryId = useId();
  return (
    <Dialog labelledBy={titleId} describedBy={summaryId} onClose={onClose} className="is-wide legal-reader">
      <DialogHead kicker={doc.eyebrow} title={doc.title} titleId={titleId} lead={doc.summary} leadId={summaryId}>
        <p className="legal-version">{t('login.legal.version', { value: formatDate(doc.updatedAt, undefined, locale) })}</p>
      </DialogHead>
      <div className="dialog-body">
        {(Array.isArray(doc.sections) ? doc.sections : []).map((section, index) => (
          <section key={index} className="card legal-section">
            <h3>{section.title}</h3>
            {section.paragraphs?.map((paragraph, i) => (
              <p key={i}>{paragraph}</p>
            ))}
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
