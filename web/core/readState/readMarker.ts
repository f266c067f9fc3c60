// Read marks of one channel's timeline: while the timeline is at its end, its newest message is reported
// read. Local first: the store shows the channel read at once; the request is not awaited by the timeline and
// a failure is ignored. At most one mark is in flight; a newer message seen meanwhile is reported when it
// ends. The same message is never reported twice.
import { messageApi } from '../api/modules/messages';
import { readReadState } from './records';
import { useReadStateStore } from './readStateStore';

export interface ReadMarker {
  /** The timeline's state: at its end or not, and its newest message. */
  report: (atBottom: boolean, newest: { id: string; createdAt: string } | null) => void;
  /** The timeline went away: nothing more is sent. */
  dispose: () => void;
}

export function createReadMarker(channelId: string): ReadMarker {
  let reported: string | null = useReadStateStore.getState().lastReadMessageId.get(channelId) ?? null;
  let inFlight: string | null = null;
  let wish: { atBottom: boolean; newest: { id: string; createdAt: string } | null } = { atBottom: false, newest: null };
  let disposed = false;

  const pump = () => {
    const { atBottom, newest } = wish;
    if (disposed || inFlight || !atBottom || !newest || newest.id === reported) return;
    inFlight = newest.id;
    reported = newest.id;
    useReadStateStore.getState().applySnapshot({
      channelId,
      unreadCount: 0,
      firstUnreadAt: null,
      firstUnreadMessageId: null,
      lastReadAt: newest.createdAt || null,
      lastReadMessageId: newest.id,
    });
    messageApi
      .updateReadState<unknown>(channelId, newest.id)
      .then((answer) => {
        const snapshot = readReadState(answer);
        if (!snapshot || snapshot.channelId !== channelId) return;
        useReadStateStore.getState().applySnapshot(snapshot);
        reported = snapshot.lastReadMessageId ?? reported;
      })
      .catch(() => undefined)
      .finally(() => {
        inFlight = null;
        pump();
      });
  };

  return {
    report: (atBottom, newest) => {
      wish = { atBottom, newest };
      pump();
    },
    dispose: () => {
      disposed = true;
    },
  };
}
