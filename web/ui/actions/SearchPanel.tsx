// Searching the channel: an overlay over the channel view, opened by the header's search field. Every change
// of the trimmed query (3 characters at least) or of the author filter searches at once, newest first; an
// answer for a query that has moved on is dropped. Further pages follow the service's cursor; a result
// jumps to the message in the timeline.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { compareText, useI18n } from '../../core/i18n';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import { searchable, searchChannel, withMoreResults, type SearchResult } from '../../core/messages/messageSearch';
import { memberName } from '../../core/servers/memberGroups';
import type { Member } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { error as errorToast } from '../../core/toast/toastStore';
import { useMounted } from '../../widgets/useMounted';
import { ChannelOverlay, OverlayError } from './ChannelOverlay';
import { entryTime, MessageEntry, usePreview } from './MessageEntry';
import './actions.css';
import { Field } from '../../widgets/Field';

export const EXCERPT_LENGTH = 180;

export interface SearchPanelProps {
  serverId: string;
  channelId: string;
  query: string;
  authorId: string | null;
  onAuthorChange: (authorId: string | null) => void;
  /** Closes the panel; the query and the filter are cleared with it. */
  onClose: () => void;
}

type Search =
  | { state: 'idle' }
  | { state: 'loading' }
  | { state: 'failed'; message: string }
  | { state: 'ready'; results: SearchResult[]; cursor: string | null };

const NO_MEMBERS: Member[] = [];

export function SearchPanel({ serverId, channelId, query, authorId, onAuthorChange, onClose }: SearchPanelProps) {
  const { t, locale } = useI18n();
  const filterId = useId();
  const mounted = useMounted();
  const preview = usePreview(serverId);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const [search, setSearch] = useState<Search>({ state: 'idle' });
  const [loadingMore, setLoadingMore] = useState(false);
  const request = useRef(0);
  const trimmed = query.trim();
  const ready = searchable(trimmed);

  const authors = useMemo(
    () => members.slice().sort((a, b) => compareText(memberName(a), memberName(b), undefined, locale)),
    [members, locale],
  );

  useEffect(() => {
    const id = ++request.current;
    setLoadingMore(false);
    if (!ready) {
      setSearch({ state: 'idle' });
      return;
    }
    setSearch({ state: 'loading' });
    searchChannel(channelId, trimmed, authorId, null).then(
      (page) => {
        if (request.current === id) setSearch({ state: 'ready', results: page.results, cursor: page.cursor });
      },
      (err: unknown) => {
        warnFailure('[chat] search failed', err);
        if (request.current === id) setSearch({ state: 'failed', message: describeError(err, 'chat.searchLoadFailed') });
      },
    );
  }, [channelId, trimmed, ready, authorId]);

  const loadMore = () => {
    if (search.state !== 'ready' || !search.cursor || loadingMore) return;
    const id = request.current;
    setLoadingMore(true);
    searchChannel(channelId, trimmed, authorId, search.cursor)
      .then(
        (page) => {
          if (request.current !== id) return;
          setSearch((current) =>
            current.state === 'ready'
              ? { state: 'ready', results: withMoreResults(current.results, page.results), cursor: page.cursor }
              : current,
          );
        },
        (err: unknown) => {
          warnFailure('[chat] search page failed', err);
          if (request.current === id) errorToast(describeError(err, 'chat.searchLoadMoreFailed'));
        },
      )
      .finally(() => {
        if (mounted.current && request.current === id) setLoadingMore(false);
      });
  };

  const jump = (result: SearchResult) => {
    useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId: result.message.id, source: 'reply' });
    onClose();
  };

  return (
    <ChannelOverlay
      className="search-panel"
      kicker={t('chat.search.kicker')}
      title={t('chat.search.panelTitle')}
      line={
        !ready ? t('chat.search.minChars') : t('chat.search.resultsCount', { count: search.state === 'ready' ? search.results.length : 0 })
      }
      closeLabel={t('chat.search.closeAria')}
      onClose={onClose}
      tools={
        <Field label={t('chat.search.authorFilter')} htmlFor={filterId} className="search-author">
          <select
            id={filterId}
            className="input search-author-select"
            value={authorId ?? ''}
            onChange={(event) => onAuthorChange(event.target.value || null)}
          >
            <option value="">{t('chat.search.allUsers')}</option>
            {authors.map((member) => (
              <option key={member.userId} value={member.userId}>
                {memberName(member)}
              </option>
            ))}
          </select>
        </Field>
      }
    >
      {search.state === 'idle' ? (
        <p className="muted">{t('chat.search.ready')}</p>
      ) : search.state === 'loading' ? (
        <p className="muted">{t('chat.search.loading')}</p>
      ) : search.state === 'failed' ? (
        <OverlayError title={t('chat.search.errorTitle')} message={search.message} />
      ) : search.results.length === 0 ? (
        <p className="muted">{t('chat.search.empty')}</p>
      ) : (
        <>
          <ul className="message-entries">
            {search.results.map((result) => (
              <MessageEntry
                key={result.message.id}
                message={result.message}
                time={entryTime(result.message.createdAt, locale) ?? ''}
                text={preview(result.message, EXCERPT_LENGTH, result.excerpt)}
                onOpen={() => jump(result)}
              />
            ))}
          </ul>
          {search.cursor ? (
            <button type="button" className="btn btn-secondary is-block search-load-more" disabled={loadingMore} onClick={loadMore}>
              {loadingMore ? t('common.loading') : t('chat.search.loadMore')}
            </button>
          ) : null}
        </>
      )}
    </ChannelOverlay>
  );
}
