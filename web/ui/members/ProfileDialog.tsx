// The full profile of a user: the hero in the colour of the member's first coloured role, the badges, the
// message button, and the tabs with the info (roles, note), the (mutual) servers and the (mutual) friends.
import { useId, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { compareText, formatDate, formatRelativeTime, useI18n } from '../../core/i18n';
import { useMemberCardsStore, type ProfileRequest } from '../../core/members/memberCards';
import { presenceAppearance } from '../../core/presence/presence';
import { memberName } from '../../core/servers/memberGroups';
import { sortRolesDescending } from '../../core/servers/permissions';
import type { Role } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { useSocialStore } from '../../core/social/socialStore';
import { error as showError } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { Avatar } from '../../widgets/Avatar';
import { Dialog } from '../../widgets/Dialog';
import { useMounted } from '../../widgets/useMounted';
import { clearShownScreenShare } from '../workspace/workspaceVoice';
import { findMember } from './memberRights';
import { HERO_FALLBACK_COLOR, memberRoles, RoleChips } from './MemberPopout';
import { NoteField } from './NoteField';
import { useMemberNote } from './useMemberNote';
import { directConversationWith, useProfileSummary } from './useProfileSummary';
import './members.css';

const NO_ROLES: Role[] = [];
const FRIEND_SINCE: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'long', year: 'numeric' };
type Tab = 'info' | 'servers' | 'friends';

/** The colour the hero starts from: the member's first coloured role by position, else the brand blue. */
export function heroColor(roleIds: readonly string[] | null, roles: readonly Role[]): string {
  if (!roleIds) return HERO_FALLBACK_COLOR;
  return (
    sortRolesDescending(roles).find((role) => !role.isSystemDefault && role.colorHex && roleIds.includes(role.id))?.colorHex ??
    HERO_FALLBACK_COLOR
  );
}

export default function ProfileDialog({ request }: { request: ProfileRequest }) {
  return <ProfileBody key={`${request.serverId}/${request.userId}`} request={request} />;
}

function ProfileBody({ request }: { request: ProfileRequest }) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const mounted = useMounted();
  const { userId, serverId } = request;
  const me = useAuthStore((state) => state.user?.id ?? null);
  const self = userId === me;
  const member = useServerStore((state) => (serverId ? findMember(state, serverId, userId) : null));
  const roles = useServerStore((state) => (serverId ? (state.roles[serverId] ?? NO_ROLES) : NO_ROLES));
  const friend = useSocialStore((state) => state.friends.find((entry) => entry.userId === userId) ?? null);
  const profile = useProfileSummary(userId, () => useMemberCardsStore.getState().closeProfile());
  const [tab, setTab] = useState<Tab>('info');
  const [opening, setOpening] = useState(false);
  // The note is asked for beside the summary, in the same commit (each hook's effect).
  const note = useMemberNote(userId, 'profile.toast.noteSaveFailed');
  const close = () => {
    void note.save();
    useMemberCardsStore.getState().closeProfile();
  };

  const label = (member ? memberName(member) : '') || profile?.displayName || profile?.username || t('profile.modal.userFallback');
  const hero = heroColor(member?.roleIds ?? null, roles);
  const nickname = member?.nickname && profile && compareText(member.nickname, profile.displayName) !== 0 ? member.nickname : null;

  const openMessage = async () => {
    if (!profile || opening) return;
    setOpening(true);
    try {
      const conversationId = await directConversationWith(profile);
      clearShownScreenShare();
      const workspace = useWorkspaceStore.getState();
      workspace.setActiveWorkspace('friends');
      workspace.setSelectedConversationId(conversationId);
      close();
    } catch (error) {
      warnFailure('[members] opening a direct conversation failed', error);
      showError(describeError(error, 'social.directMessageOpenFailed'));
      if (mounted.current) setOpening(false);
    }
  };

  const badges: string[] = [];
  if (profile) {
    badges.push(t(presenceAppearance(profile.status).labelKey));
    if (profile.isFriend || friend) {
      const since = profile.friendsSince ?? friend?.friendsSince ?? null;
      badges.push(since ? t('profile.badge.friendSince', { value: formatDate(since, FRIEND_SINCE, locale) }) : t('profile.badge.friend'));
    } else if (!self) badges.push(t('profile.badge.notFriend'));
    if (serverId && member) badges.push(t('profile.badge.inServer', { value: formatRelativeTime(member.joinedAt, locale) }));
  }

  const tabs: { id: Tab; label: string }[] = [
    { id: 'info', label: t('profile.tab.info') },
    { id: 'servers', label: self ? t('profile.tab.servers') : t('profile.tab.mutualServers') },
    { id: 'friends', label: self ? t('profile.tab.friends') : t('profile.tab.mutualFriends') },
  ];

  return (
    <Dialog labelledBy={titleId} onClose={close} className="profile-dialog">
      <div className="profile-hero" style={{ background: `linear-gradient(135deg, ${hero} 0%, #1b1d3b 60%, #12141d 100%)` }}>
        <Avatar id={userId} name={label} imageUrl={member?.avatarUrl ?? profile?.avatarUrl ?? null} size={80} />
        <div className="member-card-names">
          <h2 id={titleId} className="member-card-name">
            {profile ? label : t('profile.modal.loadingTitle')}
            {profile?.isBot || member?.isBot ? <span className="bot-badge">{t('common.botBadge')}</span> : null}
          </h2>
          {profile ? <span className="member-card-handle mono">@{profile.username}</span> : null}
          {nickname ? <span className="profile-badge">{t('profile.modal.nicknameInServer', { value: nickname })}</span> : null}
        </div>
        <button type="button" className="icon-button profile-close" aria-label={t('profile.modal.closeAria')} onClick={close}>
          ×
        </button>
      </div>
      <div className="profile-badges">
        {profile ? (
          badges.map((badge) => (
            <span key={badge} className="profile-badge">
              {badge}
            </span>
          ))
        ) : (
          <span className="profile-badge">{t('profile.modal.loadingBadges')}</span>
        )}
      </div>
      {profile && !self && !profile.isBot ? (
        <div className="profile-actions">
          <button type="button" className="btn btn-primary" disabled={opening} onClick={() => void openMessage()}>
            {opening ? t('profile.modal.messageOpening') : t('profile.modal.message')}
          </button>
        </div>
      ) : null}
      <div className="profile-tabs" role="tablist">
        {tabs.map((entry) => (
          <button
            key={entry.id}
            type="button"
            role="tab"
            className="profile-tab"
            aria-selected={tab === entry.id}
            onClick={() => setTab(entry.id)}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <div className="profile-panel" role="tabpanel">
        {tab === 'info' ? (
          <>
            {serverId && member ? (
              <div className="member-card-section">
                <span className="kicker">{t('profile.section.serverRoles')}</span>
                <RoleChips roles={memberRoles(member, roles)} />
              </div>
            ) : null}
            <NoteField
              note={note}
              title={t('profile.section.note')}
              hint={t('profile.section.noteVisibleOnlyToYou')}
              loadingText={t('profile.section.noteLoading')}
              placeholder={t('profile.section.notePlaceholder')}
              savingText={t('profile.section.noteSaving')}
            />
          </>
        ) : tab === 'servers' ? (
          !profile ? (
            <p className="muted">{t('profile.section.serversLoading')}</p>
          ) : profile.mutualServers.length === 0 ? (
            <p className="muted">{self ? t('profile.section.serversEmptySelf') : t('profile.section.serversEmptyOther')}</p>
          ) : (
            <ul className="profile-list">
              {profile.mutualServers.map((server) => (
                <li key={server.id} className="profile-list-item">
                  <Avatar id={server.id} name={server.name} imageUrl={server.iconUrl} size={32} />
                  <span>
                    <strong>{server.name}</strong>
                    <br />
                    <span className="muted">{t('common.membersCount', { count: server.memberCount })}</span>
                  </span>
                </li>
              ))}
            </ul>
          )
        ) : !profile ? (
          <p className="muted">{t('profile.section.friendsLoading')}</p>
        ) : profile.mutualFriends.length === 0 ? (
          <p className="muted">{self ? t('profile.section.friendsEmptySelf') : t('profile.section.friendsEmptyOther')}</p>
        ) : (
          <ul className="profile-list">
            {profile.mutualFriends.map((person) => (
              <li key={person.userId} className="profile-list-item">
                <Avatar id={person.userId} name={person.displayName || person.username} imageUrl={person.avatarUrl} size={32} />
                <span>
                  <strong>{person.displayName || person.username}</strong>
                  <br />
                  <span className="muted mono">@{person.username}</span>
                </span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
