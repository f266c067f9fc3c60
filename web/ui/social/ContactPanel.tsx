// The right column of the friends workspace: the group shortcut, safety notes, the user search with its
// actions, the friend requests both ways and the selected person with the servers the user shares with them.
import { useEffect, useId, useState } from 'react';
import { formatDate, useI18n } from '../../core/i18n';
import { normalizePresence } from '../../core/presence/values';
import type { FriendRequest, UserSearchResult } from '../../core/social/records';
import { liveRelationship } from '../../core/social/liveRelationship';
import { useSocialStore } from '../../core/social/socialStore';
import { Avatar } from '../../widgets/Avatar';
import { ServerIcon } from '../workspace/ServerIcon';
import { openDirectMessage, openServerFromView } from '../workspace/navigation';
import { ACTION_LABELS, runFriendAction, type FriendAction } from './friendRequests';
import type { Contact } from './socialLooks';
import { cancelSearch, changeSearchQuery, searchable } from '../../core/social/userSearch';
import { revealHiddenCharacters } from '../../core/otherText';

export interface ContactPanelProps {
  contact: Contact | null;
  /** Every friend, ordered by presence and then by name. */
  friends: readonly Contact[];
  onCreateGroup: () => void;
}

/** The action running for each person (one at a time per person). */
type Busy = Readonly<Record<string, FriendAction | undefined>>;

interface ActionButtonProps {
  action: FriendAction;
  userId: string;
  friendshipId?: string | null;
  busy: Busy;
  run: (action: FriendAction, userId: string, friendshipId?: string | null) => void;
  tone?: 'primary' | 'secondary' | 'danger';
}

function ActionButton({ action, userId, friendshipId, busy, run, tone = 'secondary' }: ActionButtonProps) {
  const { t } = useI18n();
  const running = busy[userId];
  const label = ACTION_LABELS[action];
  return (
    <button
      type="button"
      className={`btn btn-${tone} is-compact social-action is-${action}`}
      disabled={running !== undefined}
      onClick={() => run(action, userId, friendshipId)}
    >
      {t(running === action ? label.busy : label.idle)}
    </button>
  );
}

function PersonLine({
  person,
}: {
  person: { userId: string; username: string; displayName: string; avatarUrl: string | null; status?: string | null };
}) {
  return (
    <span className="social-person">
      <Avatar
        id={person.userId}
        name={person.displayName || person.username}
        imageUrl={person.avatarUrl}
        presence={normalizePresence(person.status)}
        size={32}
      />
      <span className="social-person-text">
        <span className="social-person-name">{revealHiddenCharacters(person.displayName || person.username)}</span>
        <span className="social-person-handle">@{person.username}</span>
      </span>
    </span>
  );
}

function SearchResultRow({ result, busy, run }: { result: UserSearchResult; busy: Busy; run: ActionButtonProps['run'] }) {
  const { t } = useI18n();
  const friendConversation = useSocialStore(
    (state) => state.friends.find((friend) => friend.userId === result.userId)?.directConversationId ?? null,
  );
  // The answer tells how things stood when it came; friendship events since then decide the actions.
  const relationshipState = useSocialStore((state) => liveRelationship(result, state).relationshipState);
  const friendshipId = useSocialStore((state) => liveRelationship(result, state).friendshipId);
  const message = (key: string, tone: 'primary' | 'secondary') => (
    <button type="button" className={`btn btn-${tone} is-compact social-action is-message`} onClick={() => openDirectMessage(result)}>
      {t(key)}
    </button>
  );
  let actions;
  switch (relationshipState) {
    case 'friends':
      actions = message(friendConversation ? 'social.actions.open' : 'social.actions.startMessage', 'primary');
      break;
    case 'blocked':
      actions = <span className="pill is-danger">{t('social.state.blocked')}</span>;
      break;
    case 'incoming':
      actions = (
        <>
          <ActionButton action="accept" userId={result.userId} friendshipId={friendshipId} busy={busy} run={run} tone="primary" />
          <ActionButton action="reject" userId={result.userId} friendshipId={friendshipId} busy={busy} run={run} />
        </>
      );
      break;
    case 'outgoing':
      actions = <ActionButton action="cancel" userId={result.userId} friendshipId={friendshipId} busy={busy} run={run} />;
      break;
    default:
      actions = <ActionButton action="send" userId={result.userId} busy={busy} run={run} tone="primary" />;
  }
  return (
    <li className="social-result" data-user-id={result.userId}>
      <PersonLine person={result} />
      <span className="social-result-actions">
        {actions}
        {relationshipState !== 'friends' && relationshipState !== 'blocked' ? message('social.actions.message', 'secondary') : null}
      </span>
    </li>
  );
}

function RequestRow({
  request,
  incoming,
  busy,
  run,
}: {
  request: FriendRequest;
  incoming: boolean;
  busy: Busy;
  run: ActionButtonProps['run'];
}) {
  const { t, locale } = useI18n();
  const date = request.createdAt ? formatDate(request.createdAt, undefined, locale) : '';
  return (
    <li className="social-request" data-user-id={request.user.userId}>
      <PersonLine person={request.user} />
      {date ? <span className="social-request-date">{t('social.conversationPanel.requestDate', { value: date })}</span> : null}
      <span className="social-result-actions" role="group" aria-label={t('social.conversationPanel.requestActionsAria')}>
        {incoming ? (
          <>
            <ActionButton
              action="accept"
              userId={request.user.userId}
              friendshipId={request.friendshipId}
              busy={busy}
              run={run}
              tone="primary"
            />
            <ActionButton action="reject" userId={request.user.userId} friendshipId={request.friendshipId} busy={busy} run={run} />
          </>
        ) : (
          <>
            <span className="pill">{t('social.state.pending')}</span>
            <ActionButton action="cancel" userId={request.user.userId} friendshipId={request.friendshipId} busy={busy} run={run} />
          </>
        )}
      </span>
    </li>
  );
}

function RequestGroup({
  requests,
  incoming,
  busy,
  run,
}: {
  requests: FriendRequest[];
  incoming: boolean;
  busy: Busy;
  run: ActionButtonProps['run'];
}) {
  const { t } = useI18n();
  const way = incoming ? 'incoming' : 'outgoing';
  return (
    <div className="social-requests-group">
      <span className="kicker">{t(`social.conversationPanel.${way}Kicker`)}</span>
      <h4>{t(`social.conversationPanel.${way}Count`, { count: requests.length })}</h4>
      {requests.length === 0 ? (
        <p className="muted">{t(`social.conversationPanel.${way}Empty`)}</p>
      ) : (
        <ul className={`social-request-list is-${way}`}>
          {requests.map((request) => (
            <RequestRow key={request.friendshipId} request={request} incoming={incoming} busy={busy} run={run} />
          ))}
        </ul>
      )}
    </div>
  );
}

function UserSearch({ busy, run }: { busy: Busy; run: ActionButtonProps['run'] }) {
  const { t } = useI18n();
  const query = useSocialStore((state) => state.searchQuery);
  const results = useSocialStore((state) => state.searchResults);
  const loading = useSocialStore((state) => state.searchLoading);
  const titleId = useId();
  useEffect(() => cancelSearch, []);

  let status: string | null = null;
  if (!searchable(query)) status = t('social.search.minChars');
  else if (loading) status = t('social.search.loading');
  else if (results.length === 0) status = t('social.search.noResults');

  return (
    <section className="social-card social-search" aria-labelledby={titleId}>
      <span className="kicker">{t('social.conversationPanel.findUserKicker')}</span>
      <h3 id={titleId}>{t('social.conversationPanel.findUserTitle')}</h3>
      <input
        className="input social-search-input"
        type="search"
        value={query}
        placeholder={t('social.search.placeholder')}
        aria-label={t('social.search.aria')}
        onChange={(event) => changeSearchQuery(event.target.value)}
      />
      {status ? (
        <p className="muted social-search-status" role="status">
          {status}
        </p>
      ) : (
        <ul className="social-results" aria-label={t('social.search.resultsAria')}>
          {results.map((result) => (
            <SearchResultRow key={result.userId} result={result} busy={busy} run={run} />
          ))}
        </ul>
      )}
    </section>
  );
}

/** The friends at a glance: one click opens the direct conversation (or starts one). */
function FriendList({ friends, selectedId }: { friends: readonly Contact[]; selectedId: string | null }) {
  const { t } = useI18n();
  const titleId = useId();
  return (
    <section className="social-card social-friends" aria-labelledby={titleId}>
      <span className="kicker" id={titleId}>
        {t('social.conversationPanel.friendsKicker', { count: friends.length })}
      </span>
      {friends.length === 0 ? (
        <p className="muted">{t('social.conversationPanel.friendsEmpty')}</p>
      ) : (
        <ul className="social-friend-list">
          {friends.map((friend) => (
            <li key={friend.userId}>
              <button
                type="button"
                className={friend.userId === selectedId ? 'social-friend is-selected' : 'social-friend'}
                aria-current={friend.userId === selectedId ? 'true' : undefined}
                title={t(friend.directConversationId ? 'social.actions.open' : 'social.actions.startMessage')}
                onClick={() => openDirectMessage(friend)}
              >
                <PersonLine person={friend} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function SelectedPerson({ contact, busy, run }: { contact: Contact; busy: Busy; run: ActionButtonProps['run'] }) {
  const { t, locale } = useI18n();
  const titleId = useId();
  return (
    <section className="social-card social-selected" aria-labelledby={titleId}>
      <span className="kicker">{t('social.conversationPanel.selectedKicker')}</span>
      <div id={titleId}>
        <PersonLine person={contact} />
      </div>
      {contact.friendsSince ? (
        <p className="muted social-friends-since">
          {t('social.conversationPanel.friendsSince', { value: formatDate(contact.friendsSince, undefined, locale) })}
        </p>
      ) : null}
      {contact.isFriend ? <ActionButton action="remove" userId={contact.userId} busy={busy} run={run} tone="danger" /> : null}
      <h4>{t('social.conversationPanel.sharedServersTitle')}</h4>
      {contact.sharedServers.length === 0 ? (
        <p className="muted social-no-shared">
          {t(contact.isFriend ? 'social.conversationPanel.noSharedServerFriend' : 'social.conversationPanel.noSharedServerUser')}
        </p>
      ) : (
        <ul className="social-shared-servers">
          {contact.sharedServers.map((server) => (
            <li key={server.id}>
              <button
                type="button"
                className="social-shared-server"
                title={t('social.conversationPanel.sharedServerOpenTitle')}
                onClick={() => void openServerFromView(server.id)}
              >
                <ServerIcon server={server} />
                <span className="social-shared-server-name">{server.name}</span>
                <span className="social-shared-server-count">
                  {t('social.conversationPanel.sharedServerMembers', { count: server.memberCount })}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function ContactPanel({ contact, friends, onCreateGroup }: ContactPanelProps) {
  const { t } = useI18n();
  const incoming = useSocialStore((state) => state.incomingRequests);
  const outgoing = useSocialStore((state) => state.outgoingRequests);
  const [busy, setBusy] = useState<Busy>({});
  const ids = { panel: useId(), quick: useId(), safety: useId() };

  const run = (action: FriendAction, userId: string, friendshipId?: string | null) => {
    if (busy[userId]) return;
    const person =
      incoming.find((request) => request.user.userId === userId)?.user ??
      useSocialStore.getState().searchResults.find((result) => result.userId === userId) ??
      null;
    setBusy((current) => ({ ...current, [userId]: action }));
    void runFriendAction(action, { userId, friendshipId })
      .then((worked) => {
        if (worked && action === 'accept' && person) openDirectMessage(person);
      })
      .finally(() =>
        setBusy((current) => {
          const { [userId]: _done, ...rest } = current;
          return rest;
        }),
      );
  };

  return (
    <aside className="social-panel glass panel" aria-labelledby={ids.panel} data-region="contacts">
      <header className="social-panel-head">
        <span className="kicker">{t('social.conversationPanel.kicker')}</span>
        <h2 id={ids.panel}>{t('social.conversationPanel.title')}</h2>
        <p className="muted">{t('social.conversationPanel.subtitle')}</p>
      </header>
      <div className="social-panel-body">
        <UserSearch busy={busy} run={run} />
        <FriendList friends={friends} selectedId={contact?.userId ?? null} />
        <section className="social-card social-requests" aria-label={t('social.conversationPanel.requestsTitle')}>
          <RequestGroup requests={incoming} incoming busy={busy} run={run} />
          <RequestGroup requests={outgoing} incoming={false} busy={busy} run={run} />
        </section>
        {contact ? <SelectedPerson contact={contact} busy={busy} run={run} /> : null}
        <section className="social-card social-quick" aria-labelledby={ids.quick}>
          <span className="kicker">{t('social.conversationPanel.quickActionKicker')}</span>
          <h3 id={ids.quick}>{t('social.conversationPanel.newGroupTitle')}</h3>
          <p className="muted">{t('social.conversationPanel.newGroupBody')}</p>
          <button type="button" className="btn btn-primary is-compact social-create-group" onClick={onCreateGroup}>
            {t('social.actions.createGroup')}
          </button>
        </section>
        <section className="social-card social-safety" aria-labelledby={ids.safety}>
          <span className="kicker">{t('social.conversationPanel.safetyKicker')}</span>
          <h3 id={ids.safety}>{t('social.conversationPanel.safetyTitle')}</h3>
          <p>
            <strong>{t('social.conversationPanel.safetyPrivacyLabel')}</strong> {t('social.conversationPanel.safetyPrivacyBody')}
          </p>
          <p>
            <strong>{t('social.conversationPanel.safetyModerationLabel')}</strong> {t('social.conversationPanel.safetyModerationBody')}
          </p>
        </section>
      </div>
    </aside>
  );
}
