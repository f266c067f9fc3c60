// The conversation inbox of the friends workspace: search, filters, the draft contact's card and one row per
// conversation with its time, kind, call, unread notifications and last message.
import { useMemo, useState } from 'react';
import type { ConversationSummary } from '../../core/conversations/records';
import { formatTime, useI18n } from '../../core/i18n';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { useAuthStore } from '../../core/session';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { revealHiddenCharacters } from '../../core/otherText';
import { useVoiceStore } from '../../voice/voiceStore';
import { Avatar } from '../../widgets/Avatar';
import { CountBadge } from '../../widgets/CountBadge';
import { ConversationAvatar } from './ConversationAvatar';
import { conversationTitle, inboxMatches, lastMessagePreview, MESSAGE_TIME, type Contact, type InboxFilter } from './socialLooks';

export interface InboxProps {
  /** Newest first. */
  conversations: readonly ConversationSummary[];
  selectedId: string | null;
  draft: Contact | null;
}

const FILTERS: { value: InboxFilter; key: string }[] = [
  { value: 'all', key: 'social.inbox.filter.all' },
  { value: 'direct', key: 'social.inbox.filter.direct' },
  { value: 'group', key: 'social.inbox.filter.group' },
];

export function Inbox({ conversations, selectedId, draft }: InboxProps) {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const notifications = useNotificationStore((state) => state.notifications);
  const calls = useVoiceStore((state) => state.conversationParticipants);
  const [filter, setFilter] = useState<InboxFilter>('all');
  const [search, setSearch] = useState('');

  const unread = useMemo(() => {
    const counts = new Map<string, number>();
    for (const entry of notifications) {
      if (!entry.isRead && entry.conversationId) counts.set(entry.conversationId, (counts.get(entry.conversationId) ?? 0) + 1);
    }
    return counts;
  }, [notifications]);

  const rows = useMemo(
    () =>
      conversations
        .map((summary) => ({ summary, title: conversationTitle(summary, userId, t) }))
        .filter((row) => inboxMatches(row.summary, row.title, filter, search, locale)),
    [conversations, userId, t, filter, search, locale],
  );
  const inCall = (id: string) => calls[id]?.length ?? 0;
  const activeCount = conversations.filter((summary) => inCall(summary.id) > 0).length;
  const select = (id: string) => useWorkspaceStore.getState().setSelectedConversationId(id);

  return (
    <section className="social-inbox glass panel" aria-labelledby="social-inbox-title" data-region="conversations">
      <header className="social-inbox-head">
        <span className="kicker">{t('social.inbox.kicker')}</span>
        <h2 id="social-inbox-title">{t('social.inbox.title')}</h2>
        <p className="muted social-inbox-subtitle">
          {conversations.length > 0
            ? t('social.inbox.subtitle', { count: conversations.length, activeCount })
            : t('social.inbox.emptySubtitle')}
        </p>
        <input
          className="input social-inbox-search"
          type="search"
          value={search}
          placeholder={t('social.inbox.searchPlaceholder')}
          aria-label={t('social.inbox.searchAria')}
          onChange={(event) => setSearch(event.target.value)}
        />
        <div className="social-inbox-filters" role="group" aria-label={t('social.inbox.filterAria')}>
          {FILTERS.map((entry) => (
            <button
              key={entry.value}
              type="button"
              className={`chip-button${filter === entry.value ? ' is-active' : ''}`}
              aria-pressed={filter === entry.value}
              onClick={() => setFilter(entry.value)}
            >
              {t(entry.key)}
            </button>
          ))}
        </div>
      </header>
      <div className="social-inbox-body">
        {draft && !selectedId ? (
          <div className="social-inbox-draft is-selected" aria-current="true">
            <Avatar id={draft.userId} name={draft.displayName} imageUrl={draft.avatarUrl} presence={draft.status} size={36} />
            <div className="social-inbox-row-text">
              <span className="social-inbox-row-title">{revealHiddenCharacters(draft.displayName)}</span>
              <span className="social-inbox-row-kind">{t('social.inbox.newDirectMessage')}</span>
              <span className="social-inbox-row-preview">{draft.sharedServerLabel}</span>
            </div>
          </div>
        ) : null}
        {rows.length === 0 ? (
          <div className="social-inbox-empty">
            <h3>{t(conversations.length > 0 ? 'social.inbox.noResultsTitle' : 'social.inbox.noConversationsTitle')}</h3>
            <p className="muted">{t(conversations.length > 0 ? 'social.inbox.noResultsBody' : 'social.inbox.noConversationsBody')}</p>
          </div>
        ) : (
          <ul className="social-inbox-list" aria-label={t('social.inbox.listAria')}>
            {rows.map(({ summary, title }) => {
              const voice = inCall(summary.id);
              const count = unread.get(summary.id) ?? 0;
              const time = summary.lastMessageAt ?? summary.updatedAt;
              const preview = lastMessagePreview(summary.lastMessage);
              const selected = summary.id === selectedId;
              return (
                <li key={summary.id}>
                  <button
                    type="button"
                    className={`social-inbox-row${selected ? ' is-selected' : ''}`}
                    data-conversation-id={summary.id}
                    aria-current={selected || undefined}
                    title={t('social.inbox.openConversationTitle')}
                    onClick={() => select(summary.id)}
                  >
                    <ConversationAvatar summary={summary} title={title} />
                    <span className="social-inbox-row-text">
                      <span className="social-inbox-row-line">
                        <span className="social-inbox-row-title">{title}</span>
                        {count > 0 ? (
                          <>
                            <CountBadge count={count} tone="mention" className="social-inbox-unread" />
                            <span className="visually-hidden">{t('social.inbox.unreadAria', { count })}</span>
                          </>
                        ) : null}
                      </span>
                      <span className="social-inbox-row-line">
                        <span className="social-inbox-row-kind">
                          {t(summary.type === 'group' ? 'social.inbox.groupLabel' : 'social.inbox.directLabel')}
                        </span>
                        {voice > 0 ? (
                          <span className="pill social-inbox-voice" title={t('social.inbox.voiceActiveTitle')}>
                            {t('social.inbox.inVoiceCount', { count: voice })}
                          </span>
                        ) : null}
                        {time ? (
                          <time className="social-inbox-row-time" dateTime={time}>
                            {formatTime(time, MESSAGE_TIME, locale)}
                          </time>
                        ) : null}
                      </span>
                      <span className="social-inbox-row-preview">{preview ?? t('social.inbox.noMessages')}</span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </section>
  );
}
