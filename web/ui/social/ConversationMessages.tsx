// The messages of the conversation on screen, oldest first: the introduction once the whole history is
// loaded, "Load more" (and paging back near the top) while older messages exist, and the typing line.
// It follows the end when the conversation or the number of messages changes and keeps the reading
// position when older messages arrive in front. A reader following the end stays there while rows change
// height (an edit or a preview brought by a catch-up) and while the frame does (the connection banner); a
// reader who scrolled up is left there (see the timeline's end follower). Once the rows are drawn with the end
// in view, a history grown past its bound is cut back to the newest messages.
import { useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import type { ConversationSummary } from '../../core/conversations/records';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { boundOpenConversation } from '../../core/messages/historyBounds';
import { useI18n } from '../../core/i18n';
import type { ConversationMessage } from '../../core/messages/records';
import { Avatar } from '../../widgets/Avatar';
import { createEndFollower } from '../timeline/endFollower';
import { keepEndOnResize } from '../timeline/endOnResize';
import { watchReaderInput } from '../timeline/readerInput';
import { AT_END_PX, PAGE_BACK_PX } from '../timeline/Timeline';
import { TypingLine } from '../timeline/TypingLine';
import { loadOlderMessages } from './conversationActions';
import { ConversationAvatar } from './ConversationAvatar';
import { ConversationMessageRow } from './ConversationMessageRow';
import type { Contact } from './socialLooks';

const NO_MESSAGES: ConversationMessage[] = [];

export interface ConversationMessagesProps {
  conversationId: string | null;
  summary: ConversationSummary | null;
  title: string;
  /** The other person of a direct conversation or the draft contact. */
  person: Contact | null;
  userId: string | null;
  onJoinInvite: (code: string) => Promise<void>;
}

function Introduction({ summary, title, person }: Pick<ConversationMessagesProps, 'summary' | 'title' | 'person'>) {
  const { t } = useI18n();
  const group = summary?.type === 'group';
  let line: string;
  if (summary && group) line = t('common.membersCount', { count: summary.members.length });
  else if (summary) line = person?.username ? `@${person.username}` : t('social.conversationCenter.directLeadLabel');
  else line = person?.username ? `@${person.username}` : t('social.conversationCenter.newLeadLabel');
  const lead = !summary ? 'new' : group ? 'group' : 'direct';
  return (
    <div className="conversation-intro">
      {summary && group ? (
        <ConversationAvatar summary={summary} title={title} size={56} />
      ) : person ? (
        <Avatar id={person.userId} name={person.displayName} imageUrl={person.avatarUrl} size={56} />
      ) : null}
      <h3>{title}</h3>
      <span className="conversation-intro-line">{line}</span>
      <p className="muted">{t(`social.conversationCenter.lead.${lead}`)}</p>
    </div>
  );
}

export function ConversationMessages({ conversationId, summary, title, person, userId, onJoinInvite }: ConversationMessagesProps) {
  const { t } = useI18n();
  const key = conversationId ?? '';
  const messages = useConversationStore((state) => (conversationId ? (state.messages.get(key) ?? NO_MESSAGES) : NO_MESSAGES));
  const hasMore = useConversationStore((state) => !!state.hasMore.get(key));
  const loading = useConversationStore((state) => !!state.loading.get(key));
  const scroller = useRef<HTMLDivElement>(null);
  const rowsBox = useRef<HTMLDivElement>(null);
  const before = useRef<{ conversationId: string | null; count: number; firstId: string | null; height: number; top: number }>({
    conversationId: null,
    count: 0,
    firstId: null,
    height: 0,
    top: 0,
  });

  // After a change of the conversation or of the number of messages: to the end on the next frame, or,
  // when older messages were put in front, back to where the reader was.
  useLayoutEffect(() => {
    const element = scroller.current;
    const previous = before.current;
    const firstId = messages[0]?.id ?? null;
    const sameConversation = previous.conversationId === conversationId;
    const prepended =
      sameConversation && previous.firstId !== null && firstId !== previous.firstId && messages.some((m) => m.id === previous.firstId);
    let frame = 0;
    if (element && (!sameConversation || messages.length !== previous.count)) {
      if (prepended) element.scrollTop = previous.top + (element.scrollHeight - previous.height);
      else frame = requestAnimationFrame(() => element.scrollTo({ top: element.scrollHeight }));
    }
    before.current = { conversationId, count: messages.length, firstId, height: element?.scrollHeight ?? 0, top: element?.scrollTop ?? 0 };
    return () => cancelAnimationFrame(frame);
  }, [conversationId, messages]);

  // After the frame that drew the rows (and followed the end), the history's bound.
  useEffect(() => {
    const element = scroller.current;
    if (!conversationId || !element) return;
    const frame = requestAnimationFrame(() =>
      boundOpenConversation(conversationId, element.scrollHeight - element.scrollTop - element.clientHeight < AT_END_PX),
    );
    return () => cancelAnimationFrame(frame);
  }, [conversationId, messages]);

  // Whether the reader follows the end, told from the reader's own input. One per conversation shown.
  const follower = useMemo(
    () =>
      createEndFollower({
        atEndPx: AT_END_PX,
        scrollToEnd: () => {
          const element = scroller.current;
          if (element) element.scrollTop = element.scrollHeight;
        },
        busy: () => false,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new follower for each conversation
    [conversationId],
  );
  useEffect(() => () => follower.dispose(), [follower]);
  const measure = (after: 'change' | 'scroll') => {
    const element = scroller.current;
    if (element)
      follower.measured({ distance: element.scrollHeight - element.scrollTop - element.clientHeight, top: element.scrollTop }, after);
  };

  // A reader following the end stays there when the frame changes height (the connection banner coming or
  // going) and when rows do, and is left where they are while scrolling.
  useEffect(() => {
    const element = scroller.current;
    const rows = rowsBox.current;
    if (!element || !rows) return;
    const following = () => follower.following && !follower.readerActive;
    const stopWatching = watchReaderInput(element, follower);
    const stopFrame = keepEndOnResize(element, following, () => measure('change'));
    const content =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver(() => {
            if (following()) element.scrollTop = element.scrollHeight;
            measure('change');
          });
    content?.observe(rows);
    return () => {
      stopWatching();
      stopFrame();
      content?.disconnect();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- measure reads the follower given here
  }, [follower]);

  const loadOlder = () => {
    if (conversationId && hasMore && !loading) void loadOlderMessages(conversationId);
  };
  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    before.current = { ...before.current, height: element.scrollHeight, top: element.scrollTop };
    measure('scroll');
    if (element.scrollTop < PAGE_BACK_PX) loadOlder();
  };

  return (
    <div className="conversation-messages">
      <div
        ref={scroller}
        className="conversation-scroller"
        tabIndex={0}
        role="log"
        aria-label={t('social.conversationCenter.messagesAria')}
        data-region="messages"
        onScroll={onScroll}
      >
        {hasMore ? (
          <div className="conversation-older">
            {loading ? (
              <span className="pill">{t('common.loading')}</span>
            ) : (
              <button
                type="button"
                className="btn btn-ghost is-compact conversation-load-more"
                aria-label={t('social.conversationCenter.loadOlderAria')}
                onClick={loadOlder}
              >
                {t('common.loadMore')}
              </button>
            )}
          </div>
        ) : loading ? (
          <div className="timeline-skeleton" aria-busy="true" />
        ) : (
          <Introduction summary={summary} title={title} person={person} />
        )}
        <div ref={rowsBox} className="conversation-rows">
          {messages.map((message) => (
            <ConversationMessageRow key={message.id} message={message} own={message.authorId === userId} onJoinInvite={onJoinInvite} />
          ))}
        </div>
      </div>
      {conversationId ? <TypingLine scopeId={conversationId} /> : <div className="typing-line" />}
    </div>
  );
}
