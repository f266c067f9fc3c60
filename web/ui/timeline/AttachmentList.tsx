// The attachments of one message: images as preview buttons, other files with their size and a save button.
// File names come from other people and are shown as text.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import { revealHiddenCharacters } from '../../core/otherText';
import type { Attachment } from '../../core/messages/records';
import { isDesktopHost } from '../../desktop/bridge';
import { formatByteSize } from '../../desktop/formatByteSize';
import { saveAttachmentFile } from './saveAttachment';
import { useAttachmentUrl } from './useAttachmentUrl';

export interface AttachmentListProps {
  channelId: string;
  messageId: string;
  attachments: readonly Attachment[];
  onOpenImage: (attachment: Attachment) => void;
}

/** The label of a save button: busy, else "Save" in the desktop app and "Download" in a browser. */
export function useSaveLabel(saving: boolean): string {
  const { t } = useI18n();
  if (saving) return t('chat.savingFile');
  return t(isDesktopHost() ? 'common.save' : 'common.download');
}

/** A save button with its busy state; used by file rows and the image preview. */
export function SaveAttachmentButton({
  channelId,
  messageId,
  attachment,
}: {
  channelId: string;
  messageId: string;
  attachment: Attachment;
}) {
  const [saving, setSaving] = useState(false);
  const label = useSaveLabel(saving);
  return (
    <button
      type="button"
      className="btn btn-secondary is-compact attachment-save"
      disabled={saving}
      onClick={() => {
        setSaving(true);
        void saveAttachmentFile(channelId, messageId, attachment).finally(() => setSaving(false));
      }}
    >
      {label}
    </button>
  );
}

function ImageAttachment({
  channelId,
  messageId,
  attachment,
  onOpen,
}: {
  channelId: string;
  messageId: string;
  attachment: Attachment;
  onOpen: () => void;
}) {
  const { t } = useI18n();
  const { url } = useAttachmentUrl(channelId, messageId, attachment);
  return (
    <li className="attachment is-image">
      <button
        type="button"
        className="attachment-image"
        aria-label={`${t('chat.imagePreviewButtonAria', { fileName: revealHiddenCharacters(attachment.fileName) })} ${formatByteSize(attachment.sizeBytes)}`}
        onClick={onOpen}
      >
        {url ? <img src={url} alt="" loading="lazy" decoding="async" /> : null}
        <span className="attachment-caption">
          <span className="attachment-name">{revealHiddenCharacters(attachment.fileName)}</span>{' '}
          <span className="attachment-size">{formatByteSize(attachment.sizeBytes)}</span>
        </span>
      </button>
    </li>
  );
}

function FileAttachment({ channelId, messageId, attachment }: { channelId: string; messageId: string; attachment: Attachment }) {
  return (
    <li className="attachment is-file">
      <span className="attachment-icon" aria-hidden="true">
        {attachment.isImage ? '🖼' : '📄'}
      </span>
      <span className="attachment-caption">
        <span className="attachment-name">{revealHiddenCharacters(attachment.fileName)}</span>
        <span className="attachment-size">{formatByteSize(attachment.sizeBytes)}</span>
      </span>
      <SaveAttachmentButton channelId={channelId} messageId={messageId} attachment={attachment} />
    </li>
  );
}

export function AttachmentList({ channelId, messageId, attachments, onOpenImage }: AttachmentListProps) {
  const { t } = useI18n();
  if (attachments.length === 0) return null;
  return (
    <ul className="attachment-list" aria-label={t('chat.attachmentsAria')}>
      {attachments.map((attachment) =>
        attachment.isImage ? (
          <ImageAttachment
            key={attachment.id}
            channelId={channelId}
            messageId={messageId}
            attachment={attachment}
            onOpen={() => onOpenImage(attachment)}
          />
        ) : (
          <FileAttachment key={attachment.id} channelId={channelId} messageId={messageId} attachment={attachment} />
        ),
      )}
    </ul>
  );
}
