// Editing one's own message in place: the same mention engine as the composer; Enter saves, Escape cancels.
import { useCallback, useEffect, useRef } from 'react';
import { describeError } from '../../core/api/errors';
import { messageApi } from '../../core/api/modules/messages';
import { useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { readChannelMessage, type ChannelMessage } from '../../core/messages/records';
import { error as errorToast } from '../../core/toast/toastStore';
import type { MentionDirectory } from '../timeline/mentionTokens';
import { contentRoom } from '../../core/messages/contentLimit';
import { ContentLimitNote, tooLongText } from './ContentLimitNote';
import { MentionSuggestionList } from './MentionSuggestionList';
import { useMentionEditor } from './useMentionEditor';

export interface MessageEditorProps {
  message: ChannelMessage;
  directory: MentionDirectory;
  onDone: () => void;
}

export function MessageEditor({ message, directory, onDone }: MessageEditorProps) {
  const { t } = useI18n();
  const editor = useMentionEditor(message.content, directory);
  const saving = useRef(false);

  useEffect(() => {
    const area = editor.textareaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, [editor.textareaRef]);

  const save = useCallback(async () => {
    if (saving.current) return;
    const content = editor.encoded.trim();
    if (content === message.content) {
      onDone();
      return;
    }
    if (contentRoom(content).over) {
      errorToast(tooLongText());
      return;
    }
    saving.current = true;
    try {
      const answer = await messageApi.edit<unknown>(message.channelId, message.id, content);
      const updated = readChannelMessage(answer, message.channelId);
      if (updated) useChannelMessageStore.getState().updateMessage(updated);
      onDone();
    } catch (err) {
      errorToast(describeError(err, 'chat.editFailed'));
    } finally {
      saving.current = false;
    }
  }, [editor.encoded, message, onDone]);

  const cancel = useCallback(() => {
    editor.reset(message.content);
    onDone();
  }, [editor, message.content, onDone]);

  return (
    <div className="message-editor">
      <MentionSuggestionList editor={editor} roles={directory.roles} />
      <textarea
        ref={editor.textareaRef}
        className="composer-input message-editor-input"
        value={editor.draft.text}
        aria-label={t('chat.action.edit')}
        onChange={editor.onChange}
        onSelect={editor.onSelect}
        onKeyDown={(event) => editor.onKeyDown(event, () => void save(), cancel)}
      />
      <span className="message-editor-hint">{t('chat.editHint')}</span>
      <ContentLimitNote content={editor.encoded} />
    </div>
  );
}
