// A full-window look at an image attachment, with its name, size and a save button.
import { useEffect, useId } from 'react';
import { useI18n } from '../../core/i18n';
import type { Attachment } from '../../core/messages/records';
import { formatByteSize } from '../../desktop/formatByteSize';
import { Dialog } from '../../widgets/Dialog';
import { SaveAttachmentButton } from './AttachmentList';
import { useAttachmentUrl } from './useAttachmentUrl';

export interface ImagePreviewDialogProps {
  channelId: string;
  messageId: string;
  attachment: Attachment;
  onClose: () => void;
}

export function ImagePreviewDialog({ channelId, messageId, attachment, onClose }: ImagePreviewDialogProps) {
  const { t } = useI18n();
  const nameId = useId();
  const { url, fresh } = useAttachmentUrl(channelId, messageId, attachment);
  const known = url !== null && (fresh || !!attachment.url);

  // The page behind stays where it is while the preview is open.
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previous;
    };
  }, []);

  return (
    <Dialog labelledBy={nameId} onClose={onClose} className="image-preview">
      <span id={nameId} className="visually-hidden">
        {t('chat.imagePreviewDialogAria', { fileName: attachment.fileName })}
      </span>
      <div className="image-preview-bar">
        <span className="image-preview-name">{attachment.fileName}</span>
        <span className="image-preview-size">{formatByteSize(attachment.sizeBytes)}</span>
        <SaveAttachmentButton channelId={channelId} messageId={messageId} attachment={attachment} />
        <button
          type="button"
          className="btn btn-ghost is-compact image-preview-close"
          aria-label={t('chat.imagePreviewClose')}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <div
        className="image-preview-stage"
        onClick={(event) => {
          if (event.target === event.currentTarget) onClose();
        }}
      >
        {known && url ? <img src={url} alt="" /> : <span className="image-preview-loading">{t('chat.imageLoading')}</span>}
      </div>
    </Dialog>
  );
}
