// The member column of a server: the loaded member directory grouped by role and presence, drawn up to a
// row limit that grows as the end comes near, with only the rows in view in the document; the next directory
// page is fetched when every loaded member is drawn.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useState, type MouseEvent } from 'react';
import { describeError } from '../../core/api/errors';
import { warnFailure } from '../../core/diagnostics';
import { formatNumber, useI18n } from '../../core/i18n';
import { anchorOf, useMemberCardsStore } from '../../core/members/memberCards';
import { usePreferencesStore } from '../../core/preferences/store';
import { effectivePresence, presenceAppearance, usePresenceStore } from '../../core/presence/presence';
import type { Presence } from '../../core/presence/values';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { groupMembers, memberColor, memberName, type MemberGroup } from '../../core/servers/memberGroups';
import type { Member, Role } from '../../core/servers/records';
import { loadMoreMembers } from '../../core/servers/serverLoad';
import { memberStatus, useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { error as showError } from '../../core/toast/toastStore';
import { useVoiceStore } from '../../voice/voiceStore';
import { Avatar } from '../../widgets/Avatar';
import { preloadMemberMenu } from './MemberCardsHost';
import { anyRight, findMember, memberRights } from './memberRights';
import {
  FILL_SLACK_PX,
  firstRowLimit,
  GROUP_ROW_PX,
  layOutMembers,
  limitForLoaded,
  MEMBER_ROW_PX,
  MORE_BELOW_PX,
  nextStep,
  raisedRowLimit,
  visibleRows,
} from './memberRows';
import './members.css';

const NO_MEMBERS: Member[] = [];
const NO_ROLES: Role[] = [];
const NO_IDS: string[] = [];

/** Fetches the next directory page; a failure is shown. */
function fetchNextPage(serverId: string): void {
  loadMoreMembers(serverId).catch((error: unknown) => {
    warnFailure('[members] loading a directory page failed', error);
    showError(describeError(error, 'social.memberDirectoryLoadFailed'));
  });
}

const remainingBelow = (element: HTMLElement) => element.scrollHeight - element.scrollTop - element.clientHeight;

/** Opens the member menu at the pointer when the user may do anything to the member. */
export function openMemberMenu(
  serverId: string,
  userId: string,
  at: { x: number; y: number },
  variant: 'member-list' | 'message-author',
): boolean {
  const state = useServerStore.getState();
  const target = findMember(state, serverId, userId);
  const me = useAuthStore.getState().user?.id ?? null;
  if (!target || !anyRight(memberRights(state, useVoiceStore.getState().channelParticipants, serverId, me, target))) return false;
  useMemberCardsStore.getState().openMenu({ serverId, userId, at, variant });
  return true;
}

export function MemberList({ serverId }: { serverId: string }) {
  const { t, locale } = useI18n();
  const directory = useServerStore((state) => state.memberDirectory[serverId] ?? NO_MEMBERS);
  const directoryState = useServerStore((state) => state.memberDirectoryState[serverId]);
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const statuses = useServerStore((state) => state.memberStatuses);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const hubStatus = useConnectionStore((state) => state.status);
  const preference = usePresenceStore((state) => state.preference);
  const ownPresence = effectivePresence(hubStatus, preference);
  const localMuted = usePreferencesStore((state) => state.localMutedUsersByServer[serverId] ?? NO_IDS);

  const statusOf = useCallback(
    (member: Member): Presence => (member.userId === userId ? ownPresence : memberStatus({ memberStatuses: statuses }, member)),
    [statuses, userId, ownPresence],
  );
  const groups = useMemo(() => groupMembers(directory, roles, statusOf), [directory, roles, statusOf]);

  const loaded = directory.length;
  const loading = directoryState?.loading ?? false;
  const hasMorePages = !!directoryState?.nextCursor;
  const [limit, setLimit] = useState(() => firstRowLimit(loaded));
  useEffect(preloadMemberMenu, []);
  // The component is keyed by server, so a new server starts at the first limit; later arrivals adjust it.
  useEffect(() => setLimit((current) => limitForLoaded(current, loaded)), [loaded]);

  const layout = useMemo(() => layOutMembers(groups, limit), [groups, limit]);
  // A state, not a ref: the scroller comes and goes with the empty placeholder, and its size is watched anew.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  // Until the column reports its size (after the browser's layout), the window's height stands for it: reading
  // the column's own height while the workspace is drawn would force a layout of the whole page. Whether the
  // column needs more rows is asked only once it has reported.
  const [view, setView] = useState(() => ({ top: 0, height: typeof window === 'undefined' ? 0 : window.innerHeight, measured: false }));

  const more = useCallback(() => {
    const step = nextStep(limit, loaded, hasMorePages, loading);
    if (step === 'draw') setLimit(raisedRowLimit(limit, loaded));
    else if (step === 'fetch') fetchNextPage(serverId);
  }, [limit, loaded, hasMorePages, loading, serverId]);

  // The visible height follows the column's size.
  useLayoutEffect(() => {
    if (!scroller) return;
    const measure = () =>
      setView((current) => {
        const next = { top: scroller.scrollTop, height: scroller.clientHeight, measured: true };
        return next.top === current.top && next.height === current.height && current.measured ? current : next;
      });
    if (typeof ResizeObserver === 'undefined') {
      measure();
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(scroller);
    return () => observer.disconnect();
  }, [scroller]);

  // A column that does not fill its height asks for more at once; so does one whose end is still in reach
  // after rows or a page arrived (a wheel at the very end scrolls no further, so no scroll event would come).
  useEffect(() => {
    if (!scroller || loading || !view.measured || view.height === 0) return;
    const short = scroller.scrollHeight <= scroller.clientHeight + FILL_SLACK_PX;
    if (short || remainingBelow(scroller) <= MORE_BELOW_PX) more();
  }, [scroller, layout.height, view.height, view.measured, loading, more]);

  const onScroll = () => {
    if (!scroller) return;
    setView({ top: scroller.scrollTop, height: scroller.clientHeight, measured: true });
    if (remainingBelow(scroller) <= MORE_BELOW_PX) more();
  };

  const allLoaded = !hasMorePages;
  // A role's name is the server's own text and keeps its case; the online and offline titles are the interface's.
  const titleOf = (group: MemberGroup) => {
    const title = group.role ? (
      <span className="as-written">{group.role.name}</span>
    ) : (
      t(group.key === 'online' ? 'members.group.online' : 'members.group.offline')
    );
    return allLoaded ? (
      <span>
        {title} — {formatNumber(group.members.length, undefined, locale)}
      </span>
    ) : (
      <span>{title}</span>
    );
  };

  if (loaded === 0 && !loading && !hasMorePages) {
    return (
      <section className="workspace-placeholder glass panel" aria-labelledby="members-empty-title">
        <h2 id="members-empty-title">{t('members.placeholder.title')}</h2>
        <p className="muted">{t('members.placeholder.body')}</p>
      </section>
    );
  }

  const [start, end] = visibleRows(layout.rows, view.top, view.height);
  const undrawn = limit < loaded;
  const showButton = undrawn || hasMorePages || loading;
  const buttonText = loading ? t('common.loading') : undrawn ? t('members.loadMore.render') : t('members.loadMore.fetch');

  return (
    <section className="member-list glass panel" aria-label={t('members.listAria')} data-region="members">
      <div ref={setScroller} className="member-list-scroller" onScroll={onScroll} data-drawn={layout.drawn} data-loaded={loaded}>
        <div className="member-list-rows" style={{ height: layout.height }}>
          {layout.rows.slice(start, end).map((row) =>
            row.kind === 'group' ? (
              <h3
                key={row.key}
                className="member-group-title kicker"
                style={{ top: row.top, height: GROUP_ROW_PX }}
                data-group={row.group.key}
              >
                {titleOf(row.group)}
              </h3>
            ) : (
              <MemberRow
                key={row.key}
                serverId={serverId}
                member={row.member}
                top={row.top}
                roles={roles}
                presence={statusOf(row.member)}
                serverMuted={row.member.isMuted}
                localMuted={localMuted.includes(row.member.userId)}
              />
            ),
          )}
        </div>
        {showButton ? (
          <button type="button" className="button secondary member-list-more" disabled={loading} onClick={more}>
            {buttonText}
          </button>
        ) : null}
      </div>
    </section>
  );
}

interface MemberRowProps {
  serverId: string;
  member: Member;
  top: number;
  roles: readonly Role[];
  presence: Presence;
  serverMuted: boolean;
  localMuted: boolean;
}

const MemberRow = memo(function MemberRow({ serverId, member, top, roles, presence, serverMuted, localMuted }: MemberRowProps) {
  const { t } = useI18n();
  const name = memberName(member);
  const color = memberColor(member, roles);
  const status = serverMuted
    ? t('members.status.serverMuted')
    : localMuted
      ? t('members.status.localMuted')
      : t(presenceAppearance(presence).labelKey);
  const openPopout = (element: HTMLElement) =>
    useMemberCardsStore.getState().openPopout({ serverId, userId: member.userId, anchorRect: anchorOf(element), source: 'member-list' });
  const onContextMenu = (event: MouseEvent<HTMLElement>) => {
    // The context-menu key gives no pointer position: the menu then opens at the row.
    const fromKey = event.clientX === 0 && event.clientY === 0;
    const rect = event.currentTarget.getBoundingClientRect();
    const at = fromKey ? { x: rect.left + 24, y: rect.bottom } : { x: event.clientX, y: event.clientY };
    if (openMemberMenu(serverId, member.userId, at, 'member-list')) event.preventDefault();
  };
  return (
    <div className="member-row-item" style={{ top, height: MEMBER_ROW_PX }}>
      <button
        type="button"
        className="member-row"
        data-user-id={member.userId}
        onClick={(event) => openPopout(event.currentTarget)}
        onContextMenu={onContextMenu}
      >
        <Avatar id={member.userId} name={name} imageUrl={member.avatarUrl} presence={presence} size={32} />
        <span className="member-row-text">
          <span className="member-row-name">
            <span className="member-row-label" style={color ? { color } : undefined}>
              {name}
            </span>
            {member.isBot ? <span className="bot-badge">{t('common.botBadge')}</span> : null}
          </span>
          <span className="member-row-status">{status}</span>
        </span>
      </button>
    </div>
  );
});
