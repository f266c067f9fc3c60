// The channel's messages in a virtual list: only the rows near the view are in the page. It loads the
// newest page (or the window around a jump target), pages back when the top comes near, keeps the position
// when older messages arrive, follows new messages only while the end is in view, highlights a jump target,
// reports whether the end is in view and marks the newest message read while it is; there, once the rows are
// drawn, a history grown past its bound is cut back to the newest messages.
import { forwardRef, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Virtuoso, type VirtuosoHandle } from 'react-virtuoso';
import { useI18n } from '../../core/i18n';
import { boundOpenChannel } from '../../core/messages/historyBounds';
import { useChannelMessageStore } from '../../core/messages/channelMessageStore';
import type { Attachment, ChannelMessage } from '../../core/messages/records';
import { createReadMarker } from '../../core/readState/readMarker';
import { useReadStateStore } from '../../core/readState/readStateStore';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { createEndFollower, type EndFollower } from './endFollower';
import { placeAtEnd } from './endPlacement';
import { keepEndOnResize } from './endOnResize';
import { createGlide, type Glide } from './glide';
import { gateListMoves } from './listMoveGate';
import { watchReaderInput } from './readerInput';
import { initialPosition, nextPosition, type ListPosition } from './listPosition';
import { MessageRow } from './MessageRow';
import { countNewBelow } from './newBelow';
import { onListFocus, onListKeyDown } from './listKeys';
import { useHeldUnreadMarkers } from './heldUnreadMarkers';
import { isUnreadRecent, showsHeader } from './messageRules';
import type { OpenMember, OpenMemberMenu } from './RichContent';
import { useChannelTimeline } from './useChannelTimeline';
import { leftPlace, rememberLeftPlace } from '../../core/workspace/returnPlaces';
import { useMentionDirectory } from './useMentionDirectory';

/** The end counts as in view below this distance from the bottom, in pixels. */
export const AT_END_PX = 120;
/** Older messages are asked for when the top comes this close, in pixels. */
export const PAGE_BACK_PX = 100;
/** How long a jump target stays marked once it is on screen. */
export const HIGHLIGHT_MS = 2600;
/** A mark whose row never comes on screen (the list went elsewhere) is dropped after this long. */
export const HIGHLIGHT_WAIT_MS = 10_000;

/** Whether the row is drawn inside the scroller's visible area (the virtual list hides rows until placed). */
function rowOnScreen(row: Element, scroller: HTMLElement): boolean {
  if (row.checkVisibility && !row.checkVisibility({ visibilityProperty: true, opacityProperty: false })) return false;
  const box = row.getBoundingClientRect();
  const view = scroller.getBoundingClientRect();
  return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
}

const NO_MESSAGES: ChannelMessage[] = [];

/** A message of the list with whether it opens a group. */
interface Row {
  message: ChannelMessage;
  header: boolean;
}
const rowKey = (_index: number, row: Row) => row.message.id;
/** The element last drawn for a row and what it was drawn with. */
interface DrawnRow {
  shared: object;
  highlighted: boolean;
  element: ReactNode;
}

export interface TimelineProps {
  serverId: string;
  channelId: string;
  onOpenMember?: OpenMember;
  onMemberMenu?: OpenMemberMenu;
  onOpenImage: (message: ChannelMessage, attachment: Attachment) => void;
  /** The in-place editor for the message being edited, if any. */
  renderEditor?: (message: ChannelMessage) => ReactNode | null;
  /** The action bar of a message. */
  renderActions?: (message: ChannelMessage) => ReactNode;
  /** The reactions tray of a message. */
  renderReactions?: (message: ChannelMessage) => ReactNode;
}

interface ListContext {
  /** The list's accessible name. */
  label: string;
  hasMore: boolean;
  loading: boolean;
  onLoadMore: () => void;
}

function ListHeader({ context }: { context?: ListContext }) {
  const { t } = useI18n();
  if (!context?.hasMore) return <div className="timeline-top" />;
  return (
    <div className="timeline-top">
      {context.loading ? (
        <span className="pill timeline-loading">{t('common.loading')}</span>
      ) : (
        <button type="button" className="btn btn-ghost is-compact timeline-load-more" onClick={context.onLoadMore}>
          {t('common.loadMore')}
        </button>
      )}
    </div>
  );
}

const ListScroller = forwardRef<HTMLDivElement, React.HTMLAttributes<HTMLDivElement> & { context?: ListContext }>(function ListScroller(
  { context, ...props },
  ref,
) {
  return (
    <div {...props} ref={ref} className="timeline-scroller" tabIndex={0} role="region" aria-label={context?.label} data-region="messages" />
  );
});

const LIST_COMPONENTS = { Header: ListHeader, Scroller: ListScroller, Footer: () => <div className="timeline-bottom" /> };

function EmptyChannel() {
  const { t } = useI18n();
  return (
    <div className="timeline-empty">
      <span className="kicker">{t('chat.empty.kicker')}</span>
      <h3>{t('chat.empty.title')}</h3>
      <p className="muted">{t('chat.empty.body')}</p>
    </div>
  );
}

const distanceToEnd = (scroller: HTMLElement) => scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;

/** The message of the first row whose lower edge is inside the scroller. */
function topmostRow(scroller: HTMLElement): string | null {
  const top = scroller.getBoundingClientRect().top;
  for (const row of scroller.querySelectorAll<HTMLElement>('.message-row')) {
    if (row.getBoundingClientRect().bottom > top + 4) return row.dataset.messageId ?? null;
  }
  return null;
}

export function Timeline({
  serverId,
  channelId,
  onOpenMember,
  onMemberMenu,
  onOpenImage,
  renderEditor,
  renderActions,
  renderReactions,
}: TimelineProps) {
  const { messages, hasMore, loading, loadOlder, jumpTarget: jumpHere } = useChannelTimeline(channelId);
  const highlightedId = useChannelMessageStore((state) => state.highlightedMessageId);
  const { firstUnreadMessageId, firstUnreadAt } = useHeldUnreadMarkers(channelId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const joinedAt = useServerStore((state) => state.members[serverId]?.find((member) => member.userId === userId)?.joinedAt ?? null);
  const mentions = useMentionDirectory(serverId);

  const virtuoso = useRef<VirtuosoHandle>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const distance = useRef(0);
  const [settled, setSettled] = useState(false);

  // Rows: each message with whether it opens a group. A message whose record and predecessor stayed keeps its
  // row (its grouping is not worked out again), so what the list draws for it (below) is found again.
  const [rowOf] = useState(() => new WeakMap<ChannelMessage, { row: Row; after: ChannelMessage | undefined }>());
  const rows = useMemo<Row[]>(
    () =>
      messages.map((message, index) => {
        const after = messages[index - 1];
        const known = rowOf.get(message);
        if (known && known.after === after) return known.row;
        const header = showsHeader(after, message);
        const row = known && known.row.header === header ? known.row : { message, header };
        rowOf.set(message, { row, after });
        return row;
      }),
    [messages, rowOf],
  );
  const ids = useMemo(() => messages.map((message) => message.id), [messages]);
  const positionRef = useRef<ListPosition>(initialPosition(ids));
  // A jump window arrives together with its mark: it is drawn afresh, placed around the target from the first
  // frame. Shifted into the list before instead (the windows often share messages), the virtual list had to
  // scroll over rows it never measured, and whether that landed depended on whether the rest of the channel
  // was merged in before the next frame: on a busy machine the view ended at the top, the target unseen.
  const markedWith = useRef<string | null>(highlightedId);
  const jumpArrived = highlightedId !== null && highlightedId !== markedWith.current && ids !== positionRef.current.ids;
  markedWith.current = highlightedId;
  // A history cut back at its end is drawn afresh at its end too. Shifted instead (its first index moved
  // forward by the rows let go), the virtual list kept its old count of rows: the next new message was not
  // drawn and the view stood short of the end.
  const cutBack = useRef(false);
  const afresh = jumpArrived || (cutBack.current && ids !== positionRef.current.ids);
  if (ids !== positionRef.current.ids) cutBack.current = false;
  const position = (positionRef.current = nextPosition(positionRef.current, ids, afresh));

  // Where the channel was left, used by the list's first positioning only.
  const returnTo = useRef<string | null>(leftPlace(channelId));
  // Whether the reader has moved the list since it was drawn (wheel, touch, keys, a press on it).
  const readerMoved = useRef(false);

  // Where a freshly drawn list starts: at a highlighted message, where the channel was left, or at the end.
  const highlightIndex = highlightedId ? ids.indexOf(highlightedId) : -1;
  const leftIndex = highlightIndex < 0 && !jumpHere && returnTo.current ? ids.indexOf(returnTo.current) : -1;
  const start =
    highlightIndex >= 0
      ? { index: highlightIndex, align: 'center' as const }
      : leftIndex >= 0
        ? { index: leftIndex, align: 'start' as const }
        : { index: 'LAST' as const, align: 'end' as const };

  // Whether the reader follows the end, told from the reader's own input (see endFollower). One per channel
  // shown; each list drawn afresh starts it following when it opens at its end.
  const follower = useMemo(
    () =>
      createEndFollower({
        atEndPx: AT_END_PX,
        scrollToEnd: () => virtuoso.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior: 'auto' }),
        busy: () => {
          const state = useChannelMessageStore.getState();
          return state.highlightedMessageId !== null || state.pendingJumpTarget !== null || state.jumpLoading;
        },
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new follower for each channel
    [channelId],
  );
  useEffect(() => () => follower.dispose(), [follower]);
  const followerNow = useRef<EndFollower>(follower);
  followerNow.current = follower;
  const startsAtEnd = useRef(true);
  startsAtEnd.current = start.index === 'LAST';

  useEffect(() => {
    if (!settled) return;
    const target = returnTo.current;
    returnTo.current = null;
    // The rows above it are measured by now: the message is brought back to the top once more, unless the
    // reader already moved on from there.
    const index = target
      ? (useChannelMessageStore.getState().messages.get(channelId) ?? NO_MESSAGES).findIndex((message) => message.id === target)
      : -1;
    if (index >= 0 && !readerMoved.current && !useChannelMessageStore.getState().highlightedMessageId) {
      follower.requested();
      virtuoso.current?.scrollToIndex({ index, align: 'start', behavior: 'auto' });
    }
  }, [settled, channelId, follower]);
  // A list opening at its end is shown once it is placed there (see endPlacement). Nothing is reported and no
  // older page is asked for before then.
  const listKey = `${channelId}:${position.generation}:${messages.length > 0}`;
  const [placedList, setPlacedList] = useState<string | null>(null);
  const opensAtEnd = useRef(new Map<string, boolean>());
  if (!opensAtEnd.current.has(listKey)) opensAtEnd.current = new Map([[listKey, start.index === 'LAST']]);
  const placing = messages.length > 0 && opensAtEnd.current.get(listKey) === true && placedList !== listKey;
  const placingNow = useRef(placing);
  placingNow.current = placing;

  // The topmost message in view, kept for the channel when the timeline closes away from the end. Read as the
  // timeline goes (a layout effect's cleanup still sees the rows), not on every scroll.
  useLayoutEffect(
    () => () => {
      const element = scroller.current;
      const away = !followerNow.current.following && distance.current >= AT_END_PX;
      rememberLeftPlace(channelId, element && away ? topmostRow(element) : null);
    },
    [channelId],
  );

  // The newest message seen at the end, and how many came below it since while the view was further up.
  const seenAtEnd = useRef<string | null>(null);
  // The count goes straight to the bar, which alone draws again when it changes.
  const showNewBelow = useRef<(count: number) => void>(() => {});
  const toNewest = useCallback(() => {
    follower.requested('end');
    virtuoso.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior: 'auto' });
  }, [follower]);

  // Read marks and the viewport state of the read-state store.
  const readMarker = useMemo(() => createReadMarker(channelId), [channelId]);
  /**
   * Writes whether the end is in view and reports the newest message to the read marks; gives the distance.
   * Runs after the rows are drawn (and on scrolling), the moment for the history's bound.
   */
  const report = useCallback(
    (after: 'change' | 'scroll' = 'change') => {
      if (placingNow.current) return;
      const state = useChannelMessageStore.getState();
      const list = state.messages.get(channelId) ?? NO_MESSAGES;
      const element = scroller.current;
      if (element) distance.current = distanceToEnd(element);
      if (list.length > 0 && element) follower.measured({ distance: distance.current, top: element.scrollTop }, after);
      // A reader following the end counts as there while the list's own changes have left the view short of it
      // for a moment (the follower brings it back): no new-messages bar, no unread count for what comes meanwhile.
      let atEnd: boolean;
      if (list.length === 0) atEnd = !state.loading.get(channelId);
      else atEnd = !!element && (distance.current < AT_END_PX || follower.following);
      useReadStateStore.getState().setViewportState(channelId, atEnd);
      const newest = list[list.length - 1];
      if (atEnd) seenAtEnd.current = newest?.id ?? null;
      showNewBelow.current(atEnd ? 0 : countNewBelow(list, seenAtEnd.current, userId));
      readMarker.report(atEnd, newest ? { id: newest.id, createdAt: newest.createdAt } : null);
      if (boundOpenChannel(channelId, atEnd)) cutBack.current = true;
    },
    [channelId, readMarker, userId, follower],
  );

  useEffect(
    () => () => {
      readMarker.dispose();
      useReadStateStore.getState().setViewportState(null, false);
    },
    [readMarker],
  );

  useEffect(() => {
    const frame = requestAnimationFrame(() => report('change'));
    return () => cancelAnimationFrame(frame);
  }, [messages, loading, highlightedId, report, placing]);

  // A list opening at its end is moved there by the timeline itself, from its first frame and in every frame until
  // it rests there: the virtual list's own first positioning waits four frames before it scrolls, then settles
  // over a few more (about 150 ms in WebKitGTK). The offset first, since the virtual list's scroll to an index
  // lands a frame later in WebKitGTK; the scroll to the index then corrects for the heights it measured.
  const timelineElement = useRef<HTMLDivElement>(null);
  const moveToEnd = useCallback(() => {
    const element = scroller.current;
    if (element) element.scrollTop = element.scrollHeight;
    virtuoso.current?.scrollToIndex({ index: 'LAST', align: 'end', behavior: 'auto' });
  }, []);
  useLayoutEffect(() => {
    if (placing) moveToEnd();
  }, [placing, listKey, moveToEnd]);
  // The first rows are drawn at the list's top, after the frame's move: the offset follows them at once, before
  // the frame is painted. WebKitGTK, where the virtual list's own scroll to the index waits for the next frame,
  // shows the list a frame sooner (3 frames after the click, was 4); Chromium a frame later (4, was 3).
  const onRowsDrawn = useCallback(() => {
    const element = scroller.current;
    if (placingNow.current && element && distanceToEnd(element) > element.clientHeight) element.scrollTop = element.scrollHeight;
  }, []);
  useEffect(() => {
    if (!placing) return;
    return placeAtEnd(
      () => scroller.current,
      () => {
        const list = useChannelMessageStore.getState().messages.get(channelId);
        return list?.[list.length - 1]?.id ?? null;
      },
      () => {
        // Shown in this very frame: the render of the new state comes a frame later.
        if (timelineElement.current) timelineElement.current.className = 'timeline is-placed';
        setPlacedList(listKey);
      },
      moveToEnd,
    );
  }, [placing, listKey, channelId, moveToEnd]);

  // The first positioning of a freshly drawn list happens before scroll events count for paging.
  useEffect(() => {
    setSettled(false);
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setSettled(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [position.generation, channelId]);

  // Scroll events are handled once per frame: the layout is read once, not for every event.
  const scrollFrame = useRef(0);
  const onScroll = useCallback(() => {
    if (scrollFrame.current) return;
    scrollFrame.current = requestAnimationFrame(() => {
      scrollFrame.current = 0;
      const element = scroller.current;
      if (!element) return;
      report('scroll');
      if (settled && !placingNow.current && element.scrollTop < PAGE_BACK_PX) loadOlder();
    });
  }, [report, settled, loadOlder]);
  useEffect(() => () => cancelAnimationFrame(scrollFrame.current), []);

  // The list's moves to a target pass through the gate: carried out only when asked for after the reader's
  // last input, or to keep a following reader at the end. A new list places itself (at its end, a message, or
  // where it was left).
  const ungate = useRef(() => {});
  const setScroller = useCallback((element: HTMLElement | Window | null) => {
    const next = element instanceof HTMLElement ? element : null;
    if (next === scroller.current) return;
    ungate.current();
    ungate.current = () => {};
    scroller.current = next;
    if (!next) return;
    followerNow.current.placed(startsAtEnd.current);
    ungate.current = gateListMoves(next, () => followerNow.current.mayMoveView);
  }, []);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    element.addEventListener('scroll', onScroll, { passive: true });
    const stopWatching = watchReaderInput(element, {
      input: (direction) => {
        readerMoved.current = true;
        follower.input(direction);
      },
      hold: (held) => {
        if (held) readerMoved.current = true;
        follower.hold(held);
      },
    });
    return () => {
      element.removeEventListener('scroll', onScroll);
      stopWatching();
    };
  }, [onScroll, follower, position.generation]);

  // A reader following the end stays there when the frame changes height (the connection banner coming or going).
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const state = useChannelMessageStore.getState;
    const following = () => follower.following && !follower.readerActive && !state().highlightedMessageId && !state().pendingJumpTarget;
    return keepEndOnResize(element, following, () => (distance.current = distanceToEnd(element)));
  }, [position.generation, follower]);

  // Highlight: the row is brought to the middle, the jump is over, and the mark goes 2.6 s after the row came
  // on screen. While the mark lasts, a change of the list (the rest of the channel merged in after a jump, a remount) brings the
  // row back to the middle.
  const scrolledTo = useRef<string | null>(null);
  const listShape = `${position.generation}:${ids.length}`;
  useEffect(() => {
    if (!highlightedId) {
      scrolledTo.current = null;
      useChannelMessageStore.getState().setJumpLoading(false);
      return;
    }
    const done = `${highlightedId}@${listShape}`;
    if (highlightIndex < 0 || scrolledTo.current === done) return;
    // Marked as done only once the scroll was started: a frame cancelled by a change of the list tries again.
    // At once, not smoothly: a smooth scroll over rows not yet measured stops short of the row.
    const frame = requestAnimationFrame(() => {
      scrolledTo.current = done;
      follower.requested();
      virtuoso.current?.scrollToIndex({ index: highlightIndex, align: 'center', behavior: 'auto' });
      useChannelMessageStore.getState().setJumpLoading(false);
    });
    return () => cancelAnimationFrame(frame);
  }, [highlightedId, highlightIndex, listShape, follower]);

  // The mark's time counts from the first frame in which the row is on screen, not from the jump: loading the
  // window, drawing and placing the rows may take a while on a busy machine, and a mark that ran out before the
  // row was drawn would never be seen.
  useEffect(() => {
    if (!highlightedId) return;
    const unmark = () => {
      const store = useChannelMessageStore.getState();
      if (store.highlightedMessageId === highlightedId) store.setHighlightedMessageId(null);
    };
    const since = performance.now();
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const look = () => {
      const element = scroller.current;
      const row = element?.querySelector(`[data-message-id="${highlightedId.replace(/["\\]/g, '\\$&')}"]`);
      if (element && row && rowOnScreen(row, element)) timer = setTimeout(unmark, HIGHLIGHT_MS);
      else if (performance.now() - since > HIGHLIGHT_WAIT_MS) unmark();
      else frame = requestAnimationFrame(look);
    };
    frame = requestAnimationFrame(look);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [highlightedId]);

  // New messages are followed only while the reader follows the end and nothing is highlighted: one new
  // message smoothly, many at once (a catch-up after a reconnect) at once, as a smooth scroll over rows not yet
  // measured stops short of the end.
  const rowCounts = useRef({ now: 0, before: 0 });
  if (rowCounts.current.now !== rows.length) rowCounts.current = { now: rows.length, before: rowCounts.current.now };
  // The smooth follow of one message is drawn as a glide (see glide.ts): the list itself moves at once.
  const glide = useRef<Glide | null>(null);
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const made = createGlide(element);
    glide.current = made;
    return () => {
      made.dispose();
      if (glide.current === made) glide.current = null;
    };
  }, [position.generation]);
  const followOutput = useCallback(() => {
    if (useChannelMessageStore.getState().highlightedMessageId) return false;
    // Read where the list stands now: a reader's scroll up may not have been measured yet (scrolls are measured
    // once a frame), and a message arriving in between would pull the reader back down.
    const element = scroller.current;
    if (element) follower.measured({ distance: distanceToEnd(element), top: element.scrollTop }, 'change');
    if (!follower.following) return false;
    follower.requested('end');
    if (rowCounts.current.now - rowCounts.current.before > 1) return 'auto' as const;
    return glide.current?.start() ? ('auto' as const) : ('smooth' as const);
  }, [follower]);

  const jumpTo = useCallback(
    (messageId: string) => useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId, source: 'reply' }),
    [serverId, channelId],
  );

  const { t } = useI18n();
  const channelName = useServerStore((state) => state.channels[serverId]?.find((channel) => channel.id === channelId)?.name ?? '');
  const label = t('chat.messagesAria', { channel: channelName });
  const context = useMemo<ListContext>(() => ({ label, hasMore, loading, onLoadMore: loadOlder }), [label, hasMore, loading, loadOlder]);

  // What every row draws with. When one of these changes every row draws again; a new message, an edit or a
  // reaction changes none of them.
  const shared = useMemo(
    () => ({
      markers: { currentUserId: userId, joinedAt, firstUnreadMessageId, firstUnreadAt },
      mentions,
      onOpenMember,
      onMemberMenu,
      onOpenImage,
      jumpTo,
      renderEditor,
      renderActions,
      renderReactions,
    }),
    [
      userId,
      joinedAt,
      firstUnreadMessageId,
      firstUnreadAt,
      mentions,
      onOpenMember,
      onMemberMenu,
      onOpenImage,
      jumpTo,
      renderEditor,
      renderActions,
      renderReactions,
    ],
  );
  // The virtual list asks for every row it shows whenever it draws (a new message, each step of a scroll):
  // the element drawn last for a row is given again while its row, the shared inputs and its highlight are
  // the same, and React passes over it without comparing its properties or drawing it.
  const [drawn] = useState(() => new WeakMap<Row, DrawnRow>());
  const itemContent = useCallback(
    (_index: number, row: Row) => {
      const highlighted = row.message.id === highlightedId;
      const last = drawn.get(row);
      if (last && last.shared === shared && last.highlighted === highlighted) return last.element;
      const element = (
        <MessageRow
          message={row.message}
          showHeader={row.header}
          highlighted={highlighted}
          unreadRecent={isUnreadRecent(row.message, shared.markers)}
          own={row.message.authorId === shared.markers.currentUserId}
          mentions={shared.mentions}
          onOpenMember={shared.onOpenMember}
          onMemberMenu={shared.onMemberMenu}
          onOpenImage={shared.onOpenImage}
          onJumpToMessage={shared.jumpTo}
          renderEditor={shared.renderEditor}
          renderActions={shared.renderActions}
          renderReactions={shared.renderReactions}
        />
      );
      drawn.set(row, { shared, highlighted, element });
      return element;
    },
    [highlightedId, shared, drawn],
  );

  if (messages.length === 0) {
    return <div className="timeline">{loading ? <div className="timeline-skeleton" aria-busy="true" /> : <EmptyChannel />}</div>;
  }

  return (
    <div
      ref={timelineElement}
      className={placing ? 'timeline is-placing' : placedList === listKey ? 'timeline is-placed' : 'timeline'}
      onKeyDown={onListKeyDown}
      onFocus={onListFocus}
    >
      <Virtuoso
        key={`${channelId}:${position.generation}`}
        ref={virtuoso}
        scrollerRef={setScroller}
        data={rows}
        firstItemIndex={position.firstItemIndex}
        // At its end the list is placed by the timeline (moveToEnd), elsewhere by the virtual list.
        initialTopMostItemIndex={start.index === 'LAST' ? undefined : start}
        computeItemKey={rowKey}
        context={context}
        components={LIST_COMPONENTS}
        followOutput={followOutput}
        increaseViewportBy={{ top: 400, bottom: 200 }}
        // A row's usual height: the first rows are laid out without a frame spent measuring one.
        defaultItemHeight={56}
        itemsRendered={onRowsDrawn}
        // Sizes it measured are used in the same frame, not the next one.
        skipAnimationFrameInResizeObserver
        itemContent={itemContent}
      />
      <NewBelowBar register={showNewBelow} onJump={toNewest} />
    </div>
  );
}

/** The bar over the foot of the list while newer messages wait below. */
function NewBelowBar({ register, onJump }: { register: React.MutableRefObject<(count: number) => void>; onJump: () => void }) {
  const { t } = useI18n();
  const [count, setCount] = useState(0);
  useEffect(() => {
    register.current = setCount;
    return () => {
      register.current = () => {};
    };
  }, [register]);
  if (count === 0) return null;
  return (
    <button type="button" className="timeline-new-bar" onClick={onJump}>
      <span>{t('chat.newMessages.count', { count })}</span>
      <span className="timeline-new-bar-action" aria-hidden="true">
        {t('chat.newMessages.jump')} ↓
      </span>
    </button>
  );
}
