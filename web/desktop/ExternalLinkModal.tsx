import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../core/i18n';
import { revealHiddenCharacters } from '../core/otherText';
import { Dialog, DialogHead } from '../widgets/Dialog';
import { error as errorToast } from '../core/toast/toastStore';
import { openExternalUrl, useExternalLinkStore } from './externalLinks';
import './externalLinkModal.css';

/** Asks before a link leaves the app; shown while a link is pending. */
export function ExternalLinkModal() {
  const pendingLink = useExternalLinkStore((state) => state.pendingLink);
  if (!pendingLink) return null;
  // A new request starts a fresh dialog (and a fresh "opening" state).
  return <ExternalLinkDialog key={pendingLink.url} />;
}

function ExternalLinkDialog() {
  const { t } = useI18n();
  const pendingLink = useExternalLinkStore((state) => state.pendingLink);
  const clearPendingLink = useExternalLinkStore((state) => state.clearPendingLink);
  const [opening, setOpening] = useState(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  if (!pendingLink) return null;
  const { title, host, url } = pendingLink;

  const open = async () => {
    setOpening(true);
    try {
      await openExternalUrl(url);
      if (useExternalLinkStore.getState().pendingLink?.url === url) clearPendingLink();
    } catch {
      errorToast(t('externalLink.error.openFailed'));
    } finally {
      if (mounted.current) setOpening(false);
    }
  };

  return (
    <Dialog
      labelledBy="external-link-title"
      describedBy="external-link-body"
      onClose={clearPendingLink}
      dismissible={!opening}
      className="external-link-dialog"
    >
      <DialogHead
        kicker={t('externalLink.modal.kicker')}
        title={t('externalLink.modal.title')}
        titleId="external-link-title"
        titleClassName="dialog-title"
      />
      <div className="dialog-body">
        <p id="external-link-body" className="dialog-text">
          {t('externalLink.modal.body')}
        </p>
        <div className="external-link-card">
          <strong className="external-link-card-title">{title ?? host ?? t('externalLink.modal.defaultTitle')}</strong>
          {host ? <span className="external-link-host">{host}</span> : null}
          <code className="external-link-url">{revealHiddenCharacters(url)}</code>
        </div>
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary" onClick={clearPendingLink} disabled={opening}>
          {t('common.cancel')}
        </button>
        <button type="button" className="btn btn-primary" onClick={open} disabled={opening} data-autofocus>
          {opening ? t('externalLink.modal.opening') : t('externalLink.modal.open')}
        </button>
      </div>
    </Dialog>
  );
}
