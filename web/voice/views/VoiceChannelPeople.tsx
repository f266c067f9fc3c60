// The people under a voice channel row of the channel list: avatar with a speaking ring, name, bot and live
// badges and the mute marks (in the user's own channel only). Each person is a row of its own that reads only
// that person's record, so somebody talking redraws their row and, when the order changes, the list.
import { memo, useCallback, useEffect, useRef, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { createPortal } from 'react-dom';
import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../core/i18n';
import { anchorOf, useMemberCardsStore } from '../../core/members/memberCards';
import { isMemberLocallyMuted, usePreferencesStore } from '../../core/preferences/store';
import { findMember } from '../../core/servers/memberLookup';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { initialOf } from '../../widgets/avatarLook';
import { usePointerDrag } from '../../widgets/usePointerDrag';
import { useVoiceStore } from '../voiceStore';
import { canDragVoiceMember, moveVoiceMember, useVoiceMoveStore, voiceRowAt } from './voiceMove';
import { channelPeople, orderedPeopleIds, shownSpeaking, voiceAvatarAddress, voiceAvatarColor, voiceName } from './voiceLooks';
import { VoiceIcon, type VoiceIconName } from './VoiceIcon';
import './voice.css';

const NO_ONE: readonly string[] = [];

export interface VoiceChannelPeopleProps {
  serverId: string;
  channelId: string;
  /** A channel reordering is running: members are not dragged meanwhile. */
  reordering?: boolean;
}

/** The member popout beside the person. */
function openMemberPopout(serverId: string, userId: string, anchor: HTMLElement): void {
  useMemberCardsStore.getState().openPopout({ serverId, userId, anchorRect: anchorOf(anchor), source: 'member-list' });
}

/** The voice member menu at the pointer. */
function openVoiceMemberMenu(serverId: string, userId: string, at: { x: number; y: number }): boolean {
  useMemberCardsStore.getState().openMenu({ serverId, userId, at, variant: 'voice-channel' });
  return true;
}

/** The previous order of the people still there, then the newcomers. */
function holdOrder(previous: readonly string[], now: readonly string[]): string[] {
  const present = new Set(now);
  const kept = previous.filter((id) => present.has(id));
  const known = new Set(kept);
  return kept.concat(now.filter((id) => !known.has(id)));
}

interface DragPayload {
  userId: string;
  name: string;
}

export function VoiceChannelPeople({ serverId, channelId, reordering = false }: VoiceChannelPeopleProps) {
  const { t } = useI18n();
  const connected = useVoiceStore((state) => state.activeChannelId === channelId);
  const muted = usePreferencesStore((state) => state.localMutedUsersByServer[serverId] ?? NO_ONE);
  const ordered = useVoiceStore(
    useShallow((state) => orderedPeopleIds(channelPeople(state, channelId), state.activeChannelId === channelId, muted)),
  );
  const dragging = useVoiceMoveStore((state) => (state.drag?.sourceChannelId === channelId ? state.drag : null));
  // While somebody of this channel is dragged the order holds still, so nobody moves under the pointer; people
  // who left meanwhile go, newcomers come last.
  const frozen = useRef(ordered);
  const ids = dragging ? holdOrder(frozen.current, ordered) : ordered;
  frozen.current = ids;

  const drag = usePointerDrag<DragPayload>({
    onMove: (payload, at) => {
      const row = voiceRowAt(at.x, at.y);
      useVoiceMoveStore.getState().setDrag({
        ...payload,
        serverId,
        sourceChannelId: channelId,
        at,
        targetChannelId: row && row !== channelId ? row : null,
      });
    },
    onDrop: (payload, at) => {
      const row = voiceRowAt(at.x, at.y);
      useVoiceMoveStore.getState().setDrag(null);
      if (row && row !== channelId) void moveVoiceMember(serverId, payload.userId, row);
    },
    onEnd: () => {
      if (useVoiceMoveStore.getState().drag?.sourceChannelId === channelId) useVoiceMoveStore.getState().setDrag(null);
    },
  });

  // The page shows that a member is being dragged (the cursor and the drop rows follow it).
  useEffect(() => {
    if (!dragging) return;
    document.body.classList.add('is-voice-member-dragging');
    return () => document.body.classList.remove('is-voice-member-dragging');
  }, [dragging !== null]);

  // Stable handlers, so a row redraws only when its own inputs change.
  const latest = useRef(drag);
  latest.current = drag;
  const press = useCallback((event: PointerEvent, payload: DragPayload) => latest.current.press(payload, event), []);
  const open = useCallback(
    (userId: string, anchor: HTMLElement) => {
      // The click a browser sends after a drag's release opens nothing.
      if (!latest.current.clickEndsDrag()) openMemberPopout(serverId, userId, anchor);
    },
    [serverId],
  );
  const menu = useCallback((userId: string, at: { x: number; y: number }) => openVoiceMemberMenu(serverId, userId, at), [serverId]);

  if (ids.length === 0) return null;
  return (
    <>
      <ul className="voice-mini-list" aria-label={t('voice.view.participantsTitle')}>
        {ids.map((userId) => (
          <VoicePerson
            key={userId}
            serverId={serverId}
            channelId={channelId}
            userId={userId}
            connected={connected}
            reordering={reordering}
            dragged={dragging?.userId === userId}
            press={press}
            onOpen={open}
            onMenu={menu}
          />
        ))}
      </ul>
      {dragging ? <DragPreview name={dragging.name} at={dragging.at} /> : null}
    </>
  );
}

interface PersonProps {
  serverId: string;
  channelId: string;
  userId: string;
  connected: boolean;
  reordering: boolean;
  dragged: boolean;
  press: (event: PointerEvent, payload: DragPayload) => void;
  onOpen: (userId: string, anchor: HTMLElement) => void;
  onMenu: (userId: string, at: { x: number; y: number }) => boolean;
}

const VoicePerson = memo(function VoicePerson({
  serverId,
  channelId,
  userId,
  connected,
  reordering,
  dragged,
  press,
  onOpen,
  onMenu,
}: PersonProps) {
  const { t } = useI18n();
  const participant = useVoiceStore((state) => channelPeople(state, channelId).find((entry) => entry.userId === userId) ?? null);
  const me = useAuthStore((state) => state.user?.id ?? null);
  const ownAvatar = useAuthStore((state) => (state.user?.id === userId ? state.user.avatarUrl : null));
  const member = useServerStore((state) => findMember(state, serverId, userId));
  const draggable = useServerStore((state) => canDragVoiceMember(state, serverId, me, userId));
  const locallyMuted = usePreferencesStore((state) => isMemberLocallyMuted(state, serverId, userId));
  const pending = useVoiceMoveStore((state) => state.pending.includes(userId));
  const anyPending = useVoiceMoveStore((state) => state.pending.length > 0);
  const deafened = useVoiceStore((state) => connected && me === userId && state.isDeafened);
  const hasStream = useVoiceStore((state) => connected && state.screenShares.some((share) => share.userId === userId));
  const streamShown = useVoiceStore((state) => connected && state.activeScreenShareUserId === userId);
  if (!participant) return null;

  const name = voiceName(member, participant);
  const avatar = voiceAvatarAddress(participant.avatarUrl, member?.avatarUrl, ownAvatar);
  const speaking = connected && shownSpeaking(participant, locallyMuted && userId !== me);
  const canOpen = member !== null;
  const canDrag = draggable && !reordering && !anyPending;
  const classes = [
    'voice-mini-user',
    'is-openable',
    draggable ? 'is-draggable' : '',
    dragged ? 'is-dragging' : '',
    pending ? 'is-pending' : '',
  ]
    .filter(Boolean)
    .join(' ');

  const onPointerDown = (event: PointerEvent) => {
    if (canDrag && event.button === 0) press(event, { userId, name });
  };
  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (canOpen) onOpen(userId, event.currentTarget);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    // Enter and Space open the popout through the button's own click.
    if ((event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) && member) {
      const rect = event.currentTarget.getBoundingClientRect();
      event.stopPropagation();
      if (onMenu(userId, { x: rect.left + 12, y: rect.bottom })) event.preventDefault();
    }
  };
  const onContextMenu = (event: MouseEvent) => {
    // The channel tree has a menu of its own for the rest of its area.
    event.stopPropagation();
    if (member && onMenu(userId, { x: event.clientX, y: event.clientY })) event.preventDefault();
  };

  return (
    <li className="voice-mini-item" data-user-id={userId}>
      <button
        type="button"
        className={classes}
        title={draggable ? t('channelSidebar.voice.dragToMove') : undefined}
        aria-disabled={canOpen ? undefined : true}
        onPointerDown={onPointerDown}
        onClick={onClick}
        onKeyDown={onKeyDown}
        onContextMenu={onContextMenu}
      >
        <span
          className={speaking ? 'voice-mini-avatar is-speaking' : 'voice-mini-avatar'}
          style={{ background: voiceAvatarColor(userId) }}
          aria-hidden="true"
        >
          {avatar ? <img src={avatar} alt="" draggable={false} /> : initialOf(name)}
        </span>
        <span className={speaking ? 'voice-mini-name is-speaking' : 'voice-mini-name'}>{name}</span>
        {speaking ? <span className="visually-hidden">{t('voice.view.stateSpeaking')}</span> : null}
        {member?.isBot ? <span className="voice-mini-bot">{t('common.botBadge')}</span> : null}
        <span className="voice-mini-marks">
          {connected && member?.isMuted ? (
            <Mark label={t('channelSidebar.voice.serverMuted')} icon="shield" danger />
          ) : connected && participant.isMuted ? (
            <Mark label={t('channelSidebar.voice.micOff')} icon="micOff" />
          ) : null}
          {deafened ? <Mark label={t('channelSidebar.voice.selfDeafened')} icon="headphonesOff" /> : null}
          {connected && locallyMuted && userId !== me ? <Mark label={t('channelSidebar.voice.localMutedTitle')} icon="speakerOff" /> : null}
        </span>
      </button>
      {hasStream ? (
        <button
          type="button"
          className={streamShown ? 'voice-stream-badge is-active' : 'voice-stream-badge'}
          title={t(streamShown ? 'channelSidebar.voice.streamClose' : 'channelSidebar.voice.streamOpen')}
          aria-label={`${t(streamShown ? 'channelSidebar.voice.streamClose' : 'channelSidebar.voice.streamOpen')}: ${name}`}
          aria-pressed={streamShown}
          onClick={() => useVoiceStore.getState().setActiveScreenShare(streamShown ? null : userId)}
        >
          {t('channelSidebar.voice.liveBadge')}
        </button>
      ) : null}
    </li>
  );
});

function Mark({ label, icon, danger = false }: { label: string; icon: VoiceIconName; danger?: boolean }) {
  return (
    <span className={danger ? 'voice-mark is-danger' : 'voice-mark'} role="img" aria-label={label} title={label}>
      <VoiceIcon name={icon} size={13} />
    </span>
  );
}

function DragPreview({ name, at }: { name: string; at: { x: number; y: number } }) {
  const { t } = useI18n();
  return createPortal(
    <div className="voice-drag-preview" style={{ transform: `translate(${at.x + 8}px, ${at.y + 8}px)` }} aria-hidden="true">
      <span className="voice-drag-initial">{initialOf(name)}</span>
      <span className="voice-drag-text">
        <strong>{name}</strong>
        <span>{t('channelSidebar.preview.voiceDrop')}</span>
      </span>
    </div>,
    document.body,
  );
}
