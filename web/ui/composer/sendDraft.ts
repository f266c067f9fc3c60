// Sending what the composer holds: a slash command runs the bot command; anything else uploads the
// attachments that are not stored yet, one after the other, and sends the message. The message itself
// arrives through the hub like everybody else's.
import { describeError } from '../../core/api/errors';
import { messageApi } from '../../core/api/modules/messages';
import { t } from '../../core/i18n';
import type { ChannelMessage, LinkPreview } from '../../core/messages/records';
import type { Command } from '../../core/servers/records';
import { StorageUploadError, uploadThroughSession } from '../../desktop/storageUpload';
import { encodeDraft, type Draft } from './mentionDraft';
import type { PendingAttachment } from './pendingAttachments';
import { commandWord, isAmbiguous, resolveCommand } from './slashCommands';

export interface SendInput {
  channelId: string;
  draft: Draft;
  attachments: readonly PendingAttachment[];
  replyTo: Pick<ChannelMessage, 'id'> | null;
  chosenCommand: Command | null;
  commands: readonly Command[];
  /** The preview resolved for the current link, if any. */
  linkPreview: LinkPreview | null;
  /** The user dismissed the preview of the current link. */
  previewDismissed: boolean;
  patchAttachment: (id: string, changes: Partial<PendingAttachment>) => void;
}

export type SendOutcome =
  | { kind: 'nothing' }
  /** Refused before anything was sent; the text to show. */
  | { kind: 'refused'; message: string }
  | { kind: 'command' }
  | { kind: 'sent' }
  /** Failed; the text to show and the encoded text to put back. */
  | { kind: 'failed'; message: string; encoded: string };

/** The text of a failed upload: the storage service's own text, else the service's error, else the fallback. */
export function uploadFailureText(err: unknown): string {
  if (err instanceof StorageUploadError && err.message.trim()) return err.message;
  return describeError(err, 'chat.uploadFailed');
}

export async function sendDraft(input: SendInput): Promise<SendOutcome> {
  const { channelId, draft, attachments, replyTo, chosenCommand, commands } = input;
  const display = draft.text.trim();
  const encoded = encodeDraft(draft).trim();
  if (!display && attachments.length === 0) return { kind: 'nothing' };

  const word = commandWord(draft.text);
  if (word) {
    if (isAmbiguous(word.name, chosenCommand, commands)) return { kind: 'refused', message: t('chat.command.ambiguous') };
    const command = resolveCommand(word.name, chosenCommand, commands);
    if (command) {
      if (attachments.length > 0 || replyTo) return { kind: 'refused', message: t('chat.command.attachmentsUnsupported') };
      try {
        await messageApi.executeCommand(channelId, command.id, display);
        return { kind: 'command' };
      } catch (err) {
        return { kind: 'failed', message: describeError(err, 'chat.sendFailed'), encoded };
      }
    }
  }

  const stored: { objectKey: string; fileName: string }[] = [];
  for (const attachment of attachments) {
    if (attachment.objectKey) {
      stored.push({ objectKey: attachment.objectKey, fileName: attachment.file.name });
      continue;
    }
    input.patchAttachment(attachment.id, { status: 'uploading', error: null });
    try {
      const upload = await uploadThroughSession(attachment.file, (info) => messageApi.createAttachmentUploadSession(channelId, info));
      input.patchAttachment(attachment.id, { status: 'uploaded', objectKey: upload.objectKey, publicUrl: upload.publicUrl });
      stored.push({ objectKey: upload.objectKey, fileName: attachment.file.name });
    } catch (err) {
      const message = uploadFailureText(err);
      input.patchAttachment(attachment.id, { status: 'error', error: message });
      return { kind: 'failed', message, encoded };
    }
  }

  try {
    await messageApi.send(channelId, {
      content: encoded,
      replyToMessageId: replyTo?.id ?? null,
      attachments: stored,
      linkPreview: input.previewDismissed ? null : input.linkPreview,
      suppressLinkPreview: input.previewDismissed,
    });
    return { kind: 'sent' };
  } catch (err) {
    return { kind: 'failed', message: describeError(err, 'chat.sendFailed'), encoded };
  }
}
