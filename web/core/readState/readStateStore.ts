// The read-state store: per text channel the unread count and the read markers the timeline draws the
// unread line from, and which channel's timeline is on screen and whether it is scrolled to its end.
import { create } from 'zustand';
import { IdMap } from '../idMap';
import type { ReadStateSnapshot } from './records';

type ByChannel<T> = IdMap<T>;

export interface ReadStateState {
  counts: ByChannel<number>;
  firstUnreadAt: ByChannel<string>;
  firstUnreadMessageId: ByChannel<string>;
  lastReadAt: ByChannel<string>;
  lastReadMessageId: ByChannel<string>;
  viewportChannelId: string | null;
  viewportAtBottom: boolean;
}

export interface ReadStateActions {
  setServerSnapshots: (textChannelIds: string[], snapshots: ReadStateSnapshot[]) => void;
  applySnapshot: (snapshot: ReadStateSnapshot) => void;
  incrementFromMessage: (channelId: string, messageId: string, createdAt: string) => void;
  clearCount: (channelId: string) => void;
  setViewportState: (channelId: string | null, atBottom: boolean) => void;
  reset: () => void;
}

export type ReadStateStore = ReadStateState & ReadStateActions;

const MARKERS = ['firstUnreadAt', 'firstUnreadMessageId', 'lastReadAt', 'lastReadMessageId'] as const;
type Markers = Pick<ReadStateState, (typeof MARKERS)[number] | 'counts'>;

const initialState = (): ReadStateState => ({
  counts: IdMap.empty(),
  firstUnreadAt: IdMap.empty(),
  firstUnreadMessageId: IdMap.empty(),
  lastReadAt: IdMap.empty(),
  lastReadMessageId: IdMap.empty(),
  viewportChannelId: null,
  viewportAtBottom: false,
});

/**
 * The counts and markers with the given channels' snapshots applied: the count is never below 0; a marker
 * with a non-empty value is set, any other is removed. A channel without a snapshot gets the count 0 and no
 * markers. Maps that do not change keep their identity.
 */
function withSnapshots(
  state: Markers,
  channelIds: Iterable<string>,
  snapshotOf: (channelId: string) => ReadStateSnapshot | undefined,
): Markers {
  const ids = [...channelIds];
  const out: Markers = {
    counts: state.counts.batch((draft) => {
      for (const id of ids) draft.set(id, Math.max(0, snapshotOf(id)?.unreadCount ?? 0));
    }),
  } as Markers;
  for (const marker of MARKERS) {
    out[marker] = state[marker].batch((draft) => {
      for (const id of ids) {
        const value = snapshotOf(id)?.[marker];
        if (value) draft.set(id, value);
        else draft.delete(id);
      }
    });
  }
  return out;
}

export const useReadStateStore = create<ReadStateStore>()((set) => ({
  ...initialState(),

  setServerSnapshots: (textChannelIds, snapshots) =>
    set((state) => {
      const byChannel = new Map(snapshots.map((snapshot) => [snapshot.channelId, snapshot]));
      return withSnapshots(state, textChannelIds, (id) => byChannel.get(id));
    }),
  applySnapshot: (snapshot) => set((state) => withSnapshots(state, [snapshot.channelId], () => snapshot)),
  incrementFromMessage: (channelId, messageId, createdAt) =>
    set((state) => ({
      counts: state.counts.set(channelId, (state.counts.get(channelId) ?? 0) + 1),
      firstUnreadAt: state.firstUnreadAt.has(channelId) || !createdAt ? state.firstUnreadAt : state.firstUnreadAt.set(channelId, createdAt),
      firstUnreadMessageId: state.firstUnreadMessageId.has(channelId)
        ? state.firstUnreadMessageId
        : state.firstUnreadMessageId.set(channelId, messageId),
    })),
  clearCount: (channelId) => set((state) => (state.counts.get(channelId) === 0 ? state : { counts: state.counts.set(channelId, 0) })),
  setViewportState: (channelId, atBottom) =>
    set((state) =>
      state.viewportChannelId === channelId && state.viewportAtBottom === atBottom
        ? state
        : { viewportChannelId: channelId, viewportAtBottom: atBottom },
    ),
  reset: () => set(initialState()),
}));

/** The number of unread messages over all channels the store knows (the home button's badge adds it in). */
export function totalUnread(state: Pick<ReadStateState, 'counts'>): number {
  let total = 0;
  for (const count of state.counts.values()) if (count > 0) total += count;
  return total;
}
