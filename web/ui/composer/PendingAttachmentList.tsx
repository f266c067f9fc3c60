import { useI18n } from '../../core/i18n';
import { formatByteSize } from '../../desktop/formatByteSize';
import { attachmentStatusText, type PendingAttachment } from './pendingAttachments';

export function PendingAttachmentList({
  attachments,
  disabled,
  onRemove,
}: {
  attachments: readonly PendingAttachment[];
  disabled: boolean;
  onRemove: (id: string) => void;
}) {
  const { t } = useI18n();
  if (attachments.length === 0) return null;
  return (
    <ul className="pending-attachments" aria-label={t('chat.attachments')}>
      {attachments.map((attachment) => {
        const status = attachmentStatusText(attachment);
        return (
          <li key={attachment.id} className={`pending-attachment is-${attachment.status}`}>
            <span className="thumb pending-attachment-preview" aria-hidden="true">
              {attachment.previewUrl ? <img src={attachment.previewUrl} alt="" /> : attachment.file.type.startsWith('image/') ? '🖼' : '📄'}
            </span>
            <span className="pending-attachment-text">
              <span className="pending-attachment-name">{attachment.file.name}</span>
              <span className="pending-attachment-state">
                {formatByteSize(attachment.file.size)}
                {status ? ` - ${status}` : ''}
              </span>
            </span>
            <button
              type="button"
              className="btn btn-ghost is-compact"
              aria-label={t('chat.removeAttachment')}
              disabled={disabled}
              onClick={() => onRemove(attachment.id)}
            >
              ×
            </button>
          </li>
        );
      })}
    </ul>
  );
}
