// The member menu: the actions the user may take on a member (roles, invite, message, block, local audio,
// time-out, server mute, voice move, ban, kick), at the pointer, kept inside the window. It follows the
// member's record while open and closes when the member leaves the list.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import { useMemberCardsStore, type MemberMenuRequest, type ModerationKind } from '../../core/members/memberCards';
import { memberName } from '../../core/servers/memberGroups';
import { serverMembers } from '../../core/servers/memberLookup';
import { assignableRoles, hierarchyOf } from '../../core/servers/permissions';
import type { Member, Role } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { useSocialStore } from '../../core/social/socialStore';
import { MemberAudioControls } from '../../voice/views/MemberAudioControls';
import { useVoiceStore } from '../../voice/voiceStore';
import { blockUser, inviteUserToServer, openDirectMessage, unblockUser } from '../workspace/navigation';
import { MenuItem, MenuPanel, menuItemsOf, submenuPosition, useMenuDismiss } from '../../widgets/Menu';
import type { Point } from '../../widgets/menuPosition';
import { useFocusScope } from '../../widgets/useFocusScope';
import { useMounted } from '../../widgets/useMounted';
import {
  changeBlockInPlace,
  liftTimeout,
  sendInviteInPlace,
  toggleLocalMute,
  toggleLocalMuteFromVoice,
  toggleMemberRole,
  toggleServerMute,
} from './memberActions';
import { findMember, inviteTargets, memberRights, type MemberRights } from './memberRights';
import { MENU_SIZE, placeMemberMenu } from './placement';
import { isTimedOut } from './timeout';
import '../../widgets/widgets.css';
import './members.css';

/** The submenus' size, as drawn (members.css), for placing them beside the menu. */
const SUBMENU_SIZE = { width: 240, height: 320 };

type Submenu = 'roles' | 'invite';
type Busy = 'message' | 'block' | 'invite' | null;

export default function MemberMenu({ request }: { request: MemberMenuRequest }) {
  const member = useServerStore((state) => findMember(state, request.serverId, request.userId));
  const close = useCallback(() => useMemberCardsStore.getState().closeMenu(), []);
  // The menu goes when its member leaves the list.
  useEffect(() => {
    if (!member) close();
  }, [member, close]);
  if (!member) return null;
  return <MenuBody key={`${request.serverId}/${request.userId}`} request={request} member={member} onClose={close} />;
}

function MenuBody({ request, member, onClose }: { request: MemberMenuRequest; member: Member; onClose: () => void }) {
  const { t } = useI18n();
  const { serverId } = request;
  const userId = useAuthStore((state) => state.user?.id ?? null);
  // What the user may do is decided when the menu opens.
  const [rights] = useState<MemberRights>(() =>
    memberRights(useServerStore.getState(), useVoiceStore.getState().channelParticipants, serverId, userId, member),
  );
  const blocked = useSocialStore((state) => state.blockedUsers.some((entry) => entry.userId === member.userId));
  const mounted = useMounted();
  const [submenu, setSubmenu] = useState<{ kind: Submenu; top: number } | null>(null);
  const [savingRole, setSavingRole] = useState<string | null>(null);
  const [invitingServer, setInvitingServer] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const root = useRef<HTMLDivElement>(null);
  const sub = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState(MENU_SIZE);
  // The menu and its submenu: Escape closes both, and focus goes back to where it was when they close.
  const layer = useRef<HTMLDivElement>(null);
  useFocusScope(layer, { onEscape: onClose, trapTab: false, initialFocus: 'none' });

  const name = memberName(member);
  const person = {
    userId: member.userId,
    displayName: name,
    username: member.username,
    avatarUrl: member.avatarUrl,
    status: member.status,
  };
  const timedOut = isTimedOut(member.timedOutUntil);

  useLayoutEffect(() => {
    const element = root.current;
    if (element) setSize({ width: element.offsetWidth || MENU_SIZE.width, height: element.offsetHeight || MENU_SIZE.height });
  }, []);

  useEffect(() => {
    menuItemsOf(root.current)[0]?.focus();
  }, []);
  useMenuDismiss([root, sub], onClose, { closeOnScroll: true });

  useEffect(() => {
    if (submenu) menuItemsOf(sub.current)[0]?.focus();
  }, [submenu?.kind]);

  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const position: Point = placeMemberMenu(request.at, size, viewport);
  const subPlace = submenu ? submenuPosition({ left: position.x, right: position.x + size.width }, submenu.top, SUBMENU_SIZE) : null;
  const subStyle = subPlace ? { left: subPlace.x, top: subPlace.y } : undefined;

  const openSubmenu = (kind: Submenu, trigger: HTMLElement) =>
    setSubmenu((current) => (current?.kind === kind ? null : { kind, top: trigger.getBoundingClientRect().top }));
  const dialog = (kind: ModerationKind) => useMemberCardsStore.getState().openDialog({ kind, serverId, userId: member.userId });

  const run = (what: Busy, action: () => Promise<boolean | void>, closeAfter: boolean) => {
    if (busy) return;
    setBusy(what);
    void action().then((result) => {
      if (!mounted.current) return;
      setBusy(null);
      if (closeAfter && result !== false) onClose();
    });
  };

  const authorVariant = request.variant === 'message-author';
  const voiceVariant = request.variant === 'voice-channel';
  const message = () => {
    if (authorVariant) {
      // The author variant shows that it is opening; the conversation opens in the friends workspace.
      run('message', async () => openDirectMessage(person), true);
    } else {
      onClose();
      openDirectMessage(person);
    }
  };
  const block = () =>
    run('block', () => (authorVariant ? changeBlockInPlace(person, !blocked) : blocked ? unblockUser(person) : blockUser(person)), true);
  const invite = (targetServerId: string) => {
    if (invitingServer) return;
    setInvitingServer(targetServerId);
    const send = authorVariant
      ? sendInviteInPlace(targetServerId, person)
      : inviteUserToServer(targetServerId, person).then(
          () => true,
          () => false,
        );
    void send.then((sent) => {
      if (!mounted.current) return;
      setInvitingServer(null);
      if (sent) onClose();
    });
  };
  const toggleRole = (roleId: string) => {
    if (savingRole) return;
    setSavingRole(roleId);
    const current = findMember(useServerStore.getState(), serverId, member.userId) ?? member;
    void toggleMemberRole(serverId, current, roleId).then(() => {
      if (mounted.current) setSavingRole(null);
    });
  };

  const leaveSubmenu = () => {
    const kind = submenu?.kind;
    setSubmenu(null);
    root.current?.querySelector<HTMLElement>(`[data-submenu="${kind}"]`)?.focus();
  };

  const entries: ReactNode[] = [];
  const item = (
    key: string,
    label: string,
    onSelect: () => void,
    extra: { danger?: boolean; checked?: boolean; submenu?: Submenu; disabled?: boolean } = {},
  ) =>
    entries.push(
      <MenuItem
        key={key}
        data-submenu={extra.submenu}
        data-entry={key}
        danger={extra.danger}
        checked={extra.checked}
        disabled={extra.disabled}
        submenuOpen={extra.submenu ? submenu?.kind === extra.submenu : undefined}
        onSelect={(trigger) => (extra.submenu ? openSubmenu(extra.submenu, trigger) : onSelect())}
      >
        {label}
      </MenuItem>,
    );
  const separator = (key: string) => entries.push(<div key={key} className="menu-separator" role="separator" />);

  if (voiceVariant) {
    item('profile', t('channelSidebar.voice.openProfile'), () => {
      onClose();
      const { x, y } = request.at;
      useMemberCardsStore.getState().openPopout({
        serverId,
        userId: member.userId,
        anchorRect: { top: y, left: x, right: x, bottom: y, width: 0, height: 0 },
        source: 'member-list',
      });
    });
  }
  if (rights.manageRoles && !voiceVariant) item('roles', t('moderation.menu.manageRoles'), () => undefined, { submenu: 'roles' });
  const inviteLabel = t(voiceVariant ? 'channelSidebar.voice.inviteToServer' : 'moderation.menu.inviteToServer');
  if (rights.inviteToServer) item('invite', inviteLabel, () => undefined, { submenu: 'invite' });
  if (rights.message)
    item('message', busy === 'message' ? t('moderation.menu.messageOpening') : t('moderation.menu.message'), message, {
      disabled: busy !== null,
    });
  if (rights.block) {
    const label = blocked
      ? busy === 'block'
        ? t('moderation.menu.unblocking')
        : t('moderation.menu.unblock')
      : busy === 'block'
        ? t('moderation.menu.blocking')
        : t('moderation.menu.block');
    item('block', label, block, { disabled: busy !== null });
  }
  if (rights.muteLocally) {
    if (entries.length) separator('audio');
    entries.push(
      <MemberAudioControls
        key="audio"
        serverId={serverId}
        userId={member.userId}
        onToggleLocalMute={() => (voiceVariant ? toggleLocalMuteFromVoice(serverId, member) : toggleLocalMute(serverId, member))}
      />,
    );
  }
  if (voiceVariant) {
    // The keyboard's way to what dragging a person to another voice channel does.
    if (rights.move) {
      separator('moderation');
      item('move', t('channelSidebar.preview.voiceDrop'), () => dialog('move'));
    }
  } else {
    const moderation = rights.timeout || rights.mute || rights.move || rights.ban || rights.kick;
    if (moderation && entries.length) separator('moderation');
    if (rights.timeout) {
      if (timedOut)
        item('timeout', t('moderation.menu.timeoutClear'), () => void liftTimeout(serverId, member).then(onClose, () => undefined), {
          checked: true,
        });
      else item('timeout', t('moderation.menu.timeoutApply'), () => dialog('timeout'));
    }
    if (rights.mute)
      item('server-mute', t('moderation.menu.serverMute'), () => void toggleServerMute(serverId, member), { checked: member.isMuted });
    if (rights.move) item('move', t('channelSidebar.preview.voiceDrop'), () => dialog('move'));
    if (rights.ban) item('ban', t('moderation.menu.ban'), () => dialog('ban'), { danger: true });
    if (rights.kick) item('kick', t('moderation.menu.kick'), () => dialog('kick'), { danger: true });
  }

  return (
    <div ref={layer} className="menu-layer">
      <MenuPanel
        ref={root}
        label={t('moderation.menu.aria')}
        className="member-menu"
        data-user-id={member.userId}
        style={{ left: position.x, top: position.y }}
        onClose={onClose}
        onOpenSubmenu={(trigger) => trigger.dataset.submenu && openSubmenu(trigger.dataset.submenu as Submenu, trigger)}
      >
        {entries}
      </MenuPanel>
      {submenu ? (
        <MenuPanel
          ref={sub}
          label={submenu.kind === 'roles' ? t('moderation.menu.manageRoles') : inviteLabel}
          className="member-submenu"
          style={subStyle}
          onClose={onClose}
          onLeaveSubmenu={leaveSubmenu}
        >
          {submenu.kind === 'roles' ? (
            <>
              <p className="member-submenu-help">{t('moderation.menu.rolesHelp')}</p>
              <RoleEntries serverId={serverId} userId={userId} member={member} savingRole={savingRole} onToggle={toggleRole} />
            </>
          ) : (
            <>
              {voiceVariant ? <p className="member-submenu-help">{name}</p> : null}
              <p className="member-submenu-help">
                {voiceVariant ? t('channelSidebar.voice.inviteHint', { name }) : t('moderation.menu.inviteHelp')}
              </p>
              <InviteEntries userId={userId} targetUserId={member.userId} inviting={invitingServer} onInvite={invite} />
            </>
          )}
        </MenuPanel>
      ) : null}
    </div>
  );
}

// The submenus follow the store while they are shown, each reading only the lists it draws from: the server's
// roles and members (the roles the user may give), the server list and the loaded member lists (the servers
// the person may be invited to).

const NO_ROLES: Role[] = [];

function RoleEntries(props: {
  serverId: string;
  userId: string | null;
  member: Member;
  savingRole: string | null;
  onToggle: (roleId: string) => void;
}) {
  const { serverId, userId, member, savingRole, onToggle } = props;
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId) ?? null);
  const allRoles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => serverMembers(state, serverId));
  const roles = useMemo(() => assignableRoles(hierarchyOf(server, allRoles, members, userId)), [server, allRoles, members, userId]);
  return roles.map((role) => {
    const has = member.roleIds.includes(role.id);
    return (
      <MenuItem key={role.id} checked={has} disabled={savingRole !== null} data-role-id={role.id} onSelect={() => onToggle(role.id)}>
        <span className="role-chip-dot" style={{ background: role.colorHex ?? '#5c6578' }} aria-hidden="true" />
        <span>{role.name}</span>
        {savingRole === role.id ? (
          <span className="muted">{t('moderation.menu.roleSaving')}</span>
        ) : has ? (
          <span className="muted">{t('moderation.menu.roleEnabled')}</span>
        ) : null}
      </MenuItem>
    );
  });
}

function InviteEntries(props: {
  userId: string | null;
  targetUserId: string;
  inviting: string | null;
  onInvite: (serverId: string) => void;
}) {
  const { userId, targetUserId, inviting, onInvite } = props;
  const { t } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const targets = useMemo(() => inviteTargets({ servers, members }, userId, targetUserId), [servers, members, userId, targetUserId]);
  return targets.map((server) => (
    <MenuItem key={server.id} disabled={inviting !== null} onSelect={() => onInvite(server.id)}>
      <span>{server.name}</span>
      <span className="muted">
        {inviting === server.id ? t('moderation.menu.inviteSending') : t('common.membersCount', { count: server.memberCount })}
      </span>
    </MenuItem>
  ));
}
