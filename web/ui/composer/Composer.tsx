// The channel composer: mentions that are sent as tokens, a link preview while typing, the reply bar,
// attachments uploaded before the message goes, and slash commands that run a bot command instead.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { sendTyping } from '../../core/realtime/typing';
import { createTypingSignaller } from '../../core/realtime/typing';
import type { Command } from '../../core/servers/records';
import { maySendMessages } from '../../core/servers/permissions';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { contentRoom } from '../../core/messages/contentLimit';
import { readDraft, writeDraft, type DraftScope } from '../../core/messages/drafts';
import { error as errorToast } from '../../core/toast/toastStore';
import { useSendBlocked } from '../members/useSendBlocked';
import { LinkPreviewCard } from '../timeline/LinkPreviewCard';
import { useMentionDirectory } from '../timeline/useMentionDirectory';
import { ComposerTools, SendButton } from './ComposerButtons';
import { EmojiSuggestionList } from './EmojiSuggestionList';
import { ContentLimitNote, tooLongText } from './ContentLimitNote';
import { MentionSuggestionList } from './MentionSuggestionList';
import { PendingAttachmentList } from './PendingAttachmentList';
import { ReplyBar } from './ReplyBar';
import { sendDraft } from './sendDraft';
import { applyCommand, commandQuery, commandSuggestions, commandWord, resolveCommand } from './slashCommands';
import { ResolvedCommandBar, SlashCommandList } from './SlashCommandList';
import { useDraftLinkPreview } from './useDraftLinkPreview';
import { suggestionListKey, useEmojiShortcodes } from './useEmojiShortcodes';
import { useMentionEditor } from './useMentionEditor';
import type { PendingAttachments } from './usePendingAttachments';

const NO_COMMANDS: Command[] = [];

export interface ComposerProps {
  serverId: string;
  channelId: string;
  channelName: string;
  attachments: PendingAttachments;
  /** Arrow up in an empty composer: edit the last own message. */
  onEditLast?: () => void;
}

export function Composer({ serverId, channelId, channelName, attachments, onEditLast }: ComposerProps) {
  const { t, locale } = useI18n();
  const directory = useMentionDirectory(serverId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  // The unsent draft of the channel (text and reply target) comes back with the channel.
  const scope: DraftScope = `channel:${channelId}`;
  const [saved] = useState(() => readDraft(userId, scope));
  const editor = useMentionEditor(saved?.text ?? '', directory);
  useEffect(() => {
    const store = useChannelMessageStore.getState();
    if (saved?.replyTo && !store.replyTargets.get(channelId)) store.setReplyTarget(channelId, saved.replyTo);
  }, [saved, channelId]);
  const commands = useServerStore((state) => state.commands[serverId] ?? NO_COMMANDS);
  const replyTarget = useChannelMessageStore((state) => state.replyTargets.get(channelId) ?? null);
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);
  const [chosen, setChosen] = useState<Command | null>(null);
  const [commandActive, setCommandActive] = useState(0);
  const fileInput = useRef<HTMLInputElement>(null);
  const sendBlocked = useSendBlocked(serverId);
  // Without SendMessages in the channel the composer takes no text and says why.
  const mayWrite = useServerStore((state) =>
    maySendMessages(
      state.servers.find((entry) => entry.id === serverId),
      state.channels[serverId]?.find((entry) => entry.id === channelId),
      userId,
    ),
  );
  const blocked = sendBlocked || !mayWrite;

  // Kept as the draft of the channel whenever it changes.
  useEffect(() => {
    writeDraft(userId, scope, { text: editor.encoded, replyTo: replyTarget });
  }, [userId, scope, editor.encoded, replyTarget]);

  const text = editor.draft.text;
  const word = commandWord(text);
  const query = commandQuery(text, editor.caret);
  const suggestions = useMemo(() => (query === null ? [] : commandSuggestions(commands, query, locale)), [commands, query, locale]);
  const resolved = word ? resolveCommand(word.name, chosen, commands) : null;
  const linkPreview = useDraftLinkPreview(text, !!word);

  // The chosen command goes as soon as another name is typed.
  useEffect(() => {
    if (chosen && (!word || word.name !== chosen.name)) setChosen(null);
  }, [chosen, word?.name]);
  useEffect(() => setCommandActive(0), [query]);

  const emoji = useEmojiShortcodes(editor, suggestions.length === 0);

  // Typing signals, at most one per 2 s; the reply target goes when the composer closes.
  const signaller = useMemo(() => createTypingSignaller((scope) => sendTyping(scope)), []);
  useEffect(
    () => () => {
      signaller.dispose();
      useChannelMessageStore.getState().clearReplyTarget(channelId);
    },
    [signaller, channelId],
  );

  const clearAfterSend = useCallback(() => {
    editor.reset('');
    setChosen(null);
    useChannelMessageStore.getState().clearReplyTarget(channelId);
    attachments.clear();
    requestAnimationFrame(() => editor.textareaRef.current?.focus());
  }, [editor, channelId, attachments]);

  const submit = useCallback(async () => {
    if (sendingRef.current) return;
    if (contentRoom(editor.encoded).over) {
      errorToast(tooLongText());
      return;
    }
    sendingRef.current = true;
    setSending(true);
    try {
      const outcome = await sendDraft({
        channelId,
        draft: editor.draft,
        attachments: attachments.list,
        replyTo: replyTarget,
        chosenCommand: chosen,
        commands,
        linkPreview: linkPreview.preview,
        previewDismissed: linkPreview.dismissed,
        patchAttachment: attachments.patch,
      });
      if (outcome.kind === 'refused') errorToast(outcome.message);
      else if (outcome.kind === 'command' || outcome.kind === 'sent') clearAfterSend();
      else if (outcome.kind === 'failed') {
        editor.reset(outcome.encoded);
        errorToast(outcome.message);
      }
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  }, [channelId, editor, attachments, replyTarget, chosen, commands, linkPreview, clearAfterSend]);

  const pickCommand = useCallback(
    (command: Command) => {
      const next = applyCommand(text, command);
      editor.setText(next.text, next.caret);
      setChosen(command);
      editor.textareaRef.current?.focus();
    },
    [text, editor],
  );

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (emoji.onKeyDown(event)) return;
    if (
      suggestionListKey(
        event,
        suggestions.length,
        (step) => setCommandActive((index) => (index + step + suggestions.length) % suggestions.length),
        () => pickCommand(suggestions[Math.min(commandActive, suggestions.length - 1)]),
      )
    )
      return;
    if (event.key === 'ArrowUp' && !editor.open && text === '' && onEditLast) {
      event.preventDefault();
      onEditLast();
      return;
    }
    editor.onKeyDown(event, () => void submit());
  };

  const canSend = !sending && !blocked && (text.trim() !== '' || attachments.hasAny);
  const roles = directory.roles;

  return (
    <div className={blocked ? 'composer is-blocked' : 'composer'} role="region" aria-label={t('chat.composerAria')} data-region="composer">
      {replyTarget ? (
        <ReplyBar
          target={replyTarget}
          directory={directory}
          onClear={() => useChannelMessageStore.getState().clearReplyTarget(channelId)}
        />
      ) : null}
      <PendingAttachmentList attachments={attachments.list} disabled={sending} onRemove={attachments.remove} />
      {linkPreview.visible ? (
        <LinkPreviewCard
          preview={linkPreview.preview}
          url={linkPreview.link}
          loading={linkPreview.loading}
          onDismiss={linkPreview.dismiss}
        />
      ) : null}
      {resolved ? <ResolvedCommandBar command={resolved} /> : null}
      <div className="composer-popups">
        <SlashCommandList commands={suggestions} active={commandActive} onPick={pickCommand} />
        <EmojiSuggestionList emojis={emoji.emojis} active={emoji.active} onPick={emoji.pick} />
        {suggestions.length === 0 && emoji.emojis.length === 0 ? <MentionSuggestionList editor={editor} roles={roles} /> : null}
      </div>
      <div className="composer-row">
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          onChange={(event) => {
            const files = Array.from(event.target.files ?? []);
            event.target.value = '';
            if (files.length) attachments.add(files);
          }}
        />
        <button
          type="button"
          className="composer-tool composer-attach"
          aria-label={t('chat.attachFile')}
          title={t('chat.attachFile')}
          disabled={sending || blocked || !attachments.canAddMore}
          onClick={() => fileInput.current?.click()}
        >
          +
        </button>
        <textarea
          ref={editor.textareaRef}
          className="composer-input"
          rows={1}
          value={text}
          placeholder={
            !mayWrite
              ? t('chat.noSendPermission')
              : sendBlocked
                ? t('errors.api.messages.send_blocked')
                : t('chat.placeholder', { channel: channelName })
          }
          aria-label={t('chat.placeholder', { channel: channelName })}
          disabled={sending || blocked}
          onChange={(event) => {
            editor.onChange(event);
            if (event.target.value.length > 0) signaller.typed(channelId);
          }}
          onSelect={editor.onSelect}
          onKeyDown={onKeyDown}
        />
        <ComposerTools disabled={sending || blocked} onEmoji={(chosen) => emoji.insert(chosen)} />
        <SendButton sending={sending} disabled={!canSend} onSend={() => void submit()} />
      </div>
      <ContentLimitNote content={editor.encoded} />
    </div>
  );
}
