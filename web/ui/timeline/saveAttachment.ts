// Saving an attachment to a file, with a fresh access address.
import { t } from '../../core/i18n';
import { accessUrl } from '../../core/messages/attachmentAccess';
import type { Attachment } from '../../core/messages/records';
import { error as errorToast, success as successToast } from '../../core/toast/toastStore';
import { saveAttachment } from '../../desktop/transfer';

/**
 * Saves an attachment with a fresh address: the save dialog in the desktop app (a cancelled dialog says
 * nothing), the browser's download elsewhere; the outcome is told in a toast.
 */
export async function saveAttachmentFile(
  channelId: string,
  messageId: string,
  attachment: Pick<Attachment, 'id' | 'url' | 'fileName'>,
): Promise<void> {
  try {
    const url = await accessUrl(channelId, messageId, attachment, false);
    const result = await saveAttachment(url, attachment.fileName);
    if (result.cancelled) return;
    successToast(t(result.path ? 'chat.fileSaved' : 'chat.downloadStarted'));
  } catch (err) {
    const message = err instanceof Error && err.message.trim() ? err.message : t('chat.fileSaveFailed');
    errorToast(message);
  }
}
