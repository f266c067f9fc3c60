// The read-state store: per text channel the unread count and the read markers the timeline draws the
// unread line from, and which channel's timeline is on screen and whether it is scrolled to its end.
import { create } from 'zustand';
import type { ReadStateSnapshot } from './records';

type ByChannel<T> = Record<string, T>;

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
  counts: {},
  firstUnreadAt: {},
  firstUnreadMessageId: {},
  lastReadAt: {},
  lastReadMessageId: {},
  viewportChannelId: null,
  viewportAtBottom: false,
});

/**
 * Writes one channel's count and markers into `out` (copies of the maps made on first write): the count is
 * never below 0; a marker with a non-empty value is set, any other is removed. Without a snapshot the count
 * is 0 and every marker is removed.
 */
function writeChannel(out: Markers, source: Markers, channelId: string, snapshot: ReadStateSnapshot | undefined) {
  const count = Math.max(0, snapshot?.unreadCount ?? 0);
  if (out.counts[channelId] !== count) {
    if (out.counts === source.counts) out.counts = { ...source.counts };
    out.counts[channelId] = count;
  }
  for (const marker of MARKERS) {
    const value = snapshot?.[marker];
    const current = out[marker][channelId];
    if (value ? current === value : current === undefined) continue;
    if (out[marker] === source[marker]) out[marker] = { ...source[marker] };
    if (value) out[marker][channelId] = value;
    else delete out[marker][channelId];
  }
}

export const useReadStateStore = create<ReadStateStore>()((set) => ({
  ...initialState(),

  setServerSnapshots: (textChannelIds, snapshots) =>
    set((state) => {
      const byChannel = new Map(snapshots.map((snapshot) => [snapshot.channelId, snapshot]));
      const out: Markers = { ...pickMarkers(state) };
      for (const channelId of textChannelIds) writeChannel(out, state, channelId, byChannel.get(channelId));
      return out;
    }),
  applySnapshot: (snapshot) =>
    set((state) => {
      const out: Markers = { ...pickMarkers(state) };
      writeChannel(out, state, snapshot.channelId, snapshot);
      return out;
    }),
  incrementFromMessage: (channelId, messageId, createdAt) =>
    set((state) => ({
      counts: { ...state.counts, [channelId]: (state.counts[channelId] ?? 0) + 1 },
      ...(state.firstUnreadAt[channelId] || !createdAt ? {} : { firstUnreadAt: { ...state.firstUnreadAt, [channelId]: createdAt } }),
      ...(state.firstUnreadMessageId[channelId]
        ? {}
        : { firstUnreadMessageId: { ...state.firstUnreadMessageId, [channelId]: messageId } }),
    })),
  clearCount: (channelId) => set((state) => (state.counts[channelId] === 0 ? state : { counts: { ...state.counts, [channelId]: 0 } })),
  setViewportState: (channelId, atBottom) =>
    set((state) =>
      state.viewportChannelId === channelId && state.viewportAtBottom === atBottom
        ? state
        : { viewportChannelId: channelId, viewportAtBottom: atBottom },
    ),
  reset: () => set(initialState()),
}));

function pickMarkers(state: ReadStateState): Markers {
  const { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId } = state;
  return { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId };
}

/** The number of unread messages over all channels the store knows (the home button's badge adds it in). */
export function totalUnread(state: Pick<ReadStateState, 'counts'>): number {
  let total = 0;
  for (const count of Object.values(state.counts)) if (count > 0) total += count;
  return total;
}
