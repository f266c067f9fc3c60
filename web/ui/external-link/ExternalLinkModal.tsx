import { useEffect, useId, useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { Dialog } from '../common/Dialog';
import { error as errorToast } from '../toast/toastStore';

export interface ExternalLink {
  title: string | null;
  url: string;
  host: string | null;
}

interface ExternalLinkModalProps {
  /** The link waiting for confirmation; nothing is shown without one. */
  link: ExternalLink | null;
  /** Forgets the pending link. */
  onClose: () => void;
  /** Opens the link outside the app (the default browser in the desktop host). */
  open: (url: string) => Promise<void>;
}

/** Asks before a link leaves the app. */
export function ExternalLinkModal({ link, onClose, open }: ExternalLinkModalProps) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const [opening, setOpening] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => setOpening(false), [link]);

  if (!link) return null;

  const confirm = async () => {
    if (opening) return;
    setOpening(true);
    try {
      await open(link.url);
      onClose();
    } catch {
      errorToast(t('externalLink.error.openFailed'));
    } finally {
      if (mounted.current) setOpening(false);
    }
  };

  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!opening} className="external-link">
      <header className="dialog-head">
        <span className="kicker">{t('externalLink.modal.kicker')}</span>
        <h2 id={titleId}>{t('externalLink.modal.title')}</h2>
        <p id={bodyId} className="muted">
          {t('externalLink.modal.body')}
        </p>
      </header>
      <div className="dialog-body">
        <div className="card external-link-card">
          <p className="external-link-title">{link.title || link.host || t('externalLink.modal.defaultTitle')}</p>
          {link.host ? <p className="external-link-host">{link.host}</p> : null}
          <p className="external-link-url mono">{link.url}</p>
        </div>
      </div>
      <footer className="dialog-foot">
        <button type="button" className="btn btn-secondary" onClick={onClose} disabled={opening}>
          {t('common.cancel')}
        </button>
        <button type="button" className="btn btn-primary" onClick={confirm} disabled={opening} data-autofocus>
          {opening ? t('externalLink.modal.opening') : t('externalLink.modal.open')}
        </button>
      </footer>
    </Dialog>
  );
}
