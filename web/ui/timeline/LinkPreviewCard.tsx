// The preview card of a link: in a message (a button that opens the address), and in the composers while the
// preview loads or can be dismissed. Titles, descriptions and image addresses come from other sites: text
// only, and an image only through the service (its origin or a subdomain): a picture fetched from the site
// itself would tell it who viewed the message.
import { useI18n } from '../../core/i18n';
import { revealHiddenCharacters } from '../../core/otherText';
import type { LinkPreview } from '../../core/messages/records';
import { serviceOrigin } from '../../core/config';
import { servicePictureAddress } from '../../core/urls';
import { isHttpUrl, linkHost, requestExternalLinkOpen } from '../../desktop/externalLinks';

export interface LinkPreviewCardProps {
  preview?: LinkPreview | null;
  /** The address when there is no preview record (yet). */
  url?: string | null;
  loading?: boolean;
  onDismiss?: () => void;
}

export function LinkPreviewCard({ preview, url, loading = false, onDismiss }: LinkPreviewCardProps) {
  const { t } = useI18n();
  const address = preview?.url || url || null;
  if (!preview && !address && !loading) return null;
  const site = preview?.siteName || (address && linkHost(address)) || t('chat.linkPreview.externalSite');
  const title = loading ? t('chat.linkPreview.loadingTitle') : preview?.title || site;
  const description = loading ? t('chat.linkPreview.loadingDescription') : preview?.description;
  const image = loading ? null : servicePictureAddress(preview?.imageUrl, serviceOrigin());
  const open = () => {
    if (address) requestExternalLinkOpen(address, { title });
  };
  return (
    <div className={`link-preview${loading ? ' is-loading' : ''}`}>
      <button type="button" className="link-preview-main" onClick={open} disabled={!address || !isHttpUrl(address)}>
        <span className="thumb link-preview-media" aria-hidden="true">
          {image ? <img src={image} alt="" loading="lazy" referrerPolicy="no-referrer" /> : <span className="link-preview-icon">↗</span>}
        </span>
        <span className="link-preview-text">
          <span className="link-preview-site">{site}</span>
          <span className="link-preview-title">{title}</span>
          {description ? <span className="link-preview-description">{description}</span> : null}
          {address ? <span className="link-preview-url">{revealHiddenCharacters(address)}</span> : null}
        </span>
      </button>
      {onDismiss ? (
        <button
          type="button"
          className="link-preview-dismiss"
          aria-label={t('chat.linkPreview.dismiss')}
          title={t('chat.linkPreview.dismiss')}
          onClick={onDismiss}
        >
          ×
        </button>
      ) : null}
    </div>
  );
}
