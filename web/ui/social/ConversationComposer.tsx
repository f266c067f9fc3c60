// The composer of a direct or group conversation: one text area with the link preview of the first link,
// typing signals, and the send that creates the direct conversation of a draft contact first.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { sendConversationTyping } from '../../core/realtime/typing';
import { createTypingSignaller } from '../../core/realtime/typing';
import { error as showError } from '../../core/toast/toastStore';
import { contentRoom } from '../../core/messages/contentLimit';
import { readDraft, writeDraft, type DraftScope } from '../../core/messages/drafts';
import { useAuthStore } from '../../core/session';
import { ComposerTools, SendButton } from '../composer/ComposerButtons';
import { ContentLimitNote, tooLongText } from '../composer/ContentLimitNote';
import { useDraftLinkPreview } from '../composer/useDraftLinkPreview';
import { LinkPreviewCard } from '../timeline/LinkPreviewCard';
import { sendConversationMessage } from './conversationActions';

export interface ConversationComposerProps {
  conversationId: string | null;
  /** The person of a draft contact (no conversation yet). */
  contactUserId: string | null;
  placeholder: string;
  /** The user blocked the other person: nothing can be sent. */
  blocked: boolean;
}

export function ConversationComposer({ conversationId, contactUserId, placeholder, blocked }: ConversationComposerProps) {
  const { t } = useI18n();
  // The unsent text of the conversation (or of the person it is about to start with) comes back with it.
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const scope: DraftScope | null = conversationId ? `conversation:${conversationId}` : contactUserId ? `contact:${contactUserId}` : null;
  const [text, setText] = useState(() => (scope ? (readDraft(userId, scope)?.text ?? '') : ''));
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);
  const textRef = useRef(text);
  const area = useRef<HTMLTextAreaElement>(null);
  const preview = useDraftLinkPreview(text, false);
  // The link whose preview was dismissed before a failed send: dismissed again once the text is back (after
  // the preview has seen the text emptied and forgotten its dismissal).
  const redismiss = useRef<string | null>(null);
  const { link: previewLink, dismiss: dismissPreview } = preview;
  useEffect(() => {
    if (!redismiss.current || previewLink !== redismiss.current) return;
    redismiss.current = null;
    dismissPreview();
  }, [previewLink, dismissPreview]);
  const signaller = useMemo(() => createTypingSignaller((scope) => sendConversationTyping(scope)), []);
  useEffect(() => () => signaller.dispose(), [signaller]);

  const change = (value: string) => {
    textRef.current = value;
    setText(value);
    if (scope) writeDraft(userId, scope, { text: value, replyTo: null });
    if (value.length > 0 && conversationId) signaller.typed(conversationId);
  };

  const send = async () => {
    const typed = textRef.current;
    if (blocked || sendingRef.current || typed.trim() === '') return;
    if (contentRoom(typed).over) {
      showError(tooLongText());
      return;
    }
    sendingRef.current = true;
    setSending(true);
    redismiss.current = null;
    const linkPreview = preview.preview;
    const previewDismissed = preview.dismissed;
    const dismissedLink = preview.link;
    change('');
    try {
      const outcome = await sendConversationMessage({ conversationId, contactUserId, text: typed, linkPreview, previewDismissed });
      if (outcome.kind === 'failed') {
        // The text comes back unless something new was typed meanwhile, with its preview still dismissed.
        if (textRef.current === '') {
          redismiss.current = previewDismissed ? dismissedLink : null;
          change(typed);
        }
        showError(outcome.message);
      }
    } finally {
      sendingRef.current = false;
      setSending(false);
      area.current?.focus();
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void send();
    }
  };

  const shownPlaceholder = blocked ? t('social.conversationCenter.composer.blocked') : placeholder;
  return (
    <div className="composer conversation-composer" role="region" aria-label={t('chat.composerAria')} data-region="composer">
      {blocked ? <p className="conversation-blocked-notice">{t('social.conversationCenter.blockedNotice')}</p> : null}
      {preview.visible && !blocked ? (
        <LinkPreviewCard preview={preview.preview} url={preview.link} loading={preview.loading} onDismiss={preview.dismiss} />
      ) : null}
      <div className="composer-row">
        <button
          type="button"
          className="composer-tool composer-attach"
          aria-label={t('social.friendsCenter.attachOptionsAria')}
          title={t('social.conversationCenter.composer.unavailableTitle')}
          disabled
        >
          +
        </button>
        <textarea
          ref={area}
          className="composer-input conversation-composer-input"
          rows={1}
          value={text}
          placeholder={shownPlaceholder}
          aria-label={shownPlaceholder}
          aria-describedby="conversation-composer-hint"
          disabled={blocked}
          onChange={(event) => change(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <span id="conversation-composer-hint" className="visually-hidden">
          {t('social.conversationCenter.composer.hint')}
        </span>
        <ComposerTools
          disabled={blocked}
          onEmoji={(emoji) => {
            const element = area.current;
            const at = element ? element.selectionStart : textRef.current.length;
            const end = element ? element.selectionEnd : at;
            change(textRef.current.slice(0, at) + emoji + textRef.current.slice(end));
            requestAnimationFrame(() => {
              element?.focus();
              element?.setSelectionRange(at + emoji.length, at + emoji.length);
            });
          }}
        />
        <SendButton
          sending={sending}
          disabled={blocked || sending || text.trim() === ''}
          onSend={() => void send()}
          className="conversation-send"
        />
      </div>
      <ContentLimitNote content={text} />
    </div>
  );
}
