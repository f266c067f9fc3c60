// The member popout: beside the clicked member, with the avatar that leads to the full profile, the
// member's roles and the private note. Closing waits for a running note save.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { useMemberCardsStore, type PopoutRequest } from '../../core/members/memberCards';
import { memberColor, memberName } from '../../core/servers/memberGroups';
import { sortRolesDescending } from '../../core/servers/permissions';
import type { Member, Role } from '../../core/servers/records';
import { memberStatus, useServerStore } from '../../core/servers/serverStore';
import { Avatar } from '../../widgets/Avatar';
import { useFocusScope } from '../../widgets/useFocusScope';
import type { Point } from '../../widgets/menuPosition';
import { findMember } from './memberRights';
import { NoteField } from './NoteField';
import { placePopout, POPOUT_SIZE } from './placement';
import { useMemberNote } from './useMemberNote';

/** The brand blue: a member card's hero colour when no role gives one. */
export const HERO_FALLBACK_COLOR = '#5865f2';

const SHOWN_ROLES = 4;
const NO_ROLES: Role[] = [];

/** The member's roles other than the default one, highest first. */
export function memberRoles(member: Pick<Member, 'roleIds'>, roles: readonly Role[]): Role[] {
  return sortRolesDescending(roles.filter((role) => !role.isSystemDefault && member.roleIds.includes(role.id)));
}

export function RoleChips({ roles }: { roles: readonly Role[] }) {
  return (
    <ul className="role-chips" role="list">
      {roles.map((role) => (
        <li key={role.id} className="role-chip">
          <span className="role-chip-dot" style={{ background: role.colorHex ?? '#5c6578' }} aria-hidden="true" />
          {role.name}
        </li>
      ))}
    </ul>
  );
}

export function MemberPopout({ request }: { request: PopoutRequest }) {
  const member = useServerStore((state) => findMember(state, request.serverId, request.userId));
  if (!member) return null;
  return <PopoutCard key={`${request.serverId}/${request.userId}`} request={request} member={member} />;
}

function PopoutCard({ request, member }: { request: PopoutRequest; member: Member }) {
  const { t } = useI18n();
  const roles = useServerStore((state) => state.roles[request.serverId] ?? NO_ROLES);
  const status = useServerStore((state) => memberStatus(state, member));
  const note = useMemberNote(member.userId, 'members.popout.noteSaveFailed');
  const [allRoles, setAllRoles] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState(POPOUT_SIZE);
  const closing = useRef(false);

  const name = memberName(member);
  const shownRoles = memberRoles(member, roles);
  const color = memberColor(member, roles);

  // A changed note is saved before the popout goes.
  const close = useCallback(() => {
    if (closing.current) return;
    closing.current = true;
    void note.save().then(() => {
      const store = useMemberCardsStore.getState();
      if (store.popout?.userId === request.userId && store.popout.serverId === request.serverId) store.closePopout();
    });
  }, [note, request.serverId, request.userId]);
  const saveRef = useRef(note.save);
  saveRef.current = note.save;
  // Replaced by another card or closed from elsewhere: the note is still saved.
  useEffect(() => () => void saveRef.current(), []);

  useLayoutEffect(() => {
    const element = root.current;
    if (element) setSize({ width: element.offsetWidth || POPOUT_SIZE.width, height: element.offsetHeight || POPOUT_SIZE.height });
  }, [allRoles, shownRoles.length]);

  // Focus moves into the card, Tab stays inside, and it goes back where it was when the card closes.
  useFocusScope(root, { onEscape: close, initialFocus: 'root' });

  useEffect(() => {
    const onPointerDown = (event: Event) => {
      if (root.current && event.target instanceof Node && root.current.contains(event.target)) return;
      close();
    };
    const onResize = () => setSize((current) => ({ ...current }));
    document.addEventListener('mousedown', onPointerDown, true);
    window.addEventListener('resize', onResize);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      window.removeEventListener('resize', onResize);
    };
  }, [close]);

  const position: Point = placePopout(request.anchorRect, size, { width: window.innerWidth, height: window.innerHeight });
  const visibleRoles = allRoles ? shownRoles : shownRoles.slice(0, SHOWN_ROLES);
  const openProfile = () => {
    void note.save();
    useMemberCardsStore.getState().openProfile({ userId: member.userId, serverId: request.serverId });
  };

  return (
    <div
      ref={root}
      className="member-popout"
      role="dialog"
      tabIndex={-1}
      aria-label={t('members.popout.aria')}
      data-user-id={member.userId}
      style={{ left: position.x, top: position.y }}
    >
      <div className="member-card-hero" style={{ background: `linear-gradient(135deg, ${color ?? HERO_FALLBACK_COLOR}55, transparent)` }}>
        <button
          type="button"
          className="member-card-avatar"
          aria-label={t('members.popout.fullProfile')}
          title={t('members.popout.fullProfile')}
          onClick={openProfile}
        >
          <Avatar id={member.userId} name={name} imageUrl={member.avatarUrl} presence={status} size={64} />
        </button>
        <div className="member-card-names">
          <span className="member-card-name">
            <span style={color ? { color } : undefined}>{name}</span>
            {member.isBot ? <span className="bot-badge">{t('common.botBadge')}</span> : null}
          </span>
          <span className="member-card-handle mono">@{member.username}</span>
        </div>
        <button type="button" className="icon-button member-popout-close" aria-label={t('members.popout.closeAria')} onClick={close}>
          ×
        </button>
      </div>
      <div className="member-card-section">
        <span className="kicker">{t('members.popout.roles')}</span>
        {shownRoles.length === 0 ? <p className="muted">{t('members.popout.rolesEmpty')}</p> : <RoleChips roles={visibleRoles} />}
        {!allRoles && shownRoles.length > SHOWN_ROLES ? (
          <button type="button" className="link-button" onClick={() => setAllRoles(true)}>
            {t('members.popout.moreRoles')}
          </button>
        ) : null}
      </div>
      <NoteField
        note={note}
        title={t('members.popout.note')}
        hint={t('members.popout.noteVisibleOnlyToYou')}
        loadingText={t('members.popout.noteLoading')}
        placeholder={t('members.popout.notePlaceholder')}
        savingText={t('members.popout.noteSaving')}
        loadFailedText={t('members.popout.noteLoadFailed')}
      />
    </div>
  );
}
