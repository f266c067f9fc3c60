// Moving a member from one voice channel to another by dragging them in the channel list: who may be
// dragged, the drag in progress (which row it would drop on) and the move request.
import { create } from 'zustand';
import { describeError } from '../../core/api/errors';
import { serverApi } from '../../core/api/modules/servers';
import { warnFailure } from '../../core/diagnostics';
import { findMember, serverHierarchy } from '../../core/servers/memberLookup';
import { canModerateMember } from '../../core/servers/permissions';
import type { ServerState } from '../../core/servers/serverStore';
import { error as showError } from '../../core/toast/toastStore';

/**
 * Whether the user may drag this person to another voice channel: themselves with `MoveMembers`; somebody
 * else as the owner, or with `MoveMembers` over a person ranked below them who is not the owner. Bots and
 * people without a member record never move.
 */
export function canDragVoiceMember(
  state: Pick<ServerState, 'servers' | 'members' | 'memberDirectory' | 'roles'>,
  serverId: string,
  me: string | null,
  userId: string,
): boolean {
  if (!me) return false;
  const member = findMember(state, serverId, userId);
  if (!member || member.isBot) return false;
  return canModerateMember(serverHierarchy(state, serverId, me), userId, 'MoveMembers');
}

export interface VoiceDrag {
  userId: string;
  serverId: string;
  sourceChannelId: string;
  name: string;
  at: { x: number; y: number };
  /** The voice channel row under the pointer, other than the source. */
  targetChannelId: string | null;
}

interface VoiceMoveState {
  drag: VoiceDrag | null;
  /** People whose move request is running. */
  pending: readonly string[];
  setDrag: (drag: VoiceDrag | null) => void;
  setPending: (userId: string, pending: boolean) => void;
}

export const useVoiceMoveStore = create<VoiceMoveState>()((set) => ({
  drag: null,
  pending: [],
  setDrag: (drag) => set({ drag }),
  setPending: (userId, pending) =>
    set((state) => ({
      pending: pending ? [...state.pending.filter((id) => id !== userId), userId] : state.pending.filter((id) => id !== userId),
    })),
}));

/** The voice channel row at a point of the window (its channel id), if any. */
export function voiceRowAt(x: number, y: number): string | null {
  const element = typeof document.elementFromPoint === 'function' ? document.elementFromPoint(x, y) : null;
  const row = element?.closest<HTMLElement>('[data-row-kind="channel"].is-voice');
  return row?.dataset.channelId ?? null;
}

/** Asks the service to move the person; a refusal is shown as an error toast. The lists follow the realtime events. */
export async function moveVoiceMember(serverId: string, userId: string, channelId: string): Promise<void> {
  const store = useVoiceMoveStore.getState();
  store.setPending(userId, true);
  try {
    await serverApi.moveMemberVoiceChannel(serverId, userId, channelId);
  } catch (error) {
    warnFailure('[voice] moving a member failed', error);
    showError(describeError(error, 'moderation.moveMemberFailed'));
  } finally {
    useVoiceMoveStore.getState().setPending(userId, false);
  }
}
