// Whether the reader follows the end of a message list, judged by what the reader does, not by where the list
// happens to stand. The list moves the view by itself in many ways: the virtual list adjusts its position as
// it measures rows, a catch-up after a reconnect puts many rows at the end at once, the frame changes height
// when the connection banner comes or goes, and the virtual list keeps retrying a move to an item for as long
// as rows keep being measured. None of that is the reader, who moves the list with the wheel, a touch, the keys
// or the scroll bar (see readerInput). So:
//
// - A reader at the end follows it. Only a scroll of the reader's own that leaves the end upwards ends the
//   following, as does a jump to a message; reaching the end again, by any means, starts it.
// - While following, a view the list left short of the end is brought back to it once the list has settled
//   and the reader is not in the middle of a gesture.
// - The list may carry out a move to a target (`mayMoveView`) only when the move was asked for after the
//   reader's last input, or to keep a following reader at the end: a target the reader has since scrolled away
//   from is not pursued.
import type { Direction, ReaderInputSink } from './readerInput';

/** How long after a change the list is left to settle before the end is restored. */
export const END_SETTLE_MS = 250;
/** A gesture is over once neither input nor its scrolling came for this long (a wheel turn's smooth scroll, a fling). */
export const GESTURE_REST_MS = 200;

export interface EndFollowerOptions {
  /** The end counts as reached below this distance, in pixels. */
  atEndPx: number;
  scrollToEnd: () => void;
  /** A jump or highlight is under way: the view is meant to be elsewhere. */
  busy: () => boolean;
  now?: () => number;
}

export interface EndFollower extends ReaderInputSink {
  /** The list was drawn afresh and places itself: at its end, or elsewhere (a message, where it was left). */
  placed: (atEnd: boolean) => void;
  /**
   * The view is being sent somewhere on the timeline's own account: to a message (a jump, where it was left) or
   * to the end (the bar to the newest, a new message followed), where the reader then follows it.
   */
  requested: (to?: 'end' | 'message') => void;
  /**
   * Whether the list may move the view to a target now: the reader follows the end and is not in the middle of a
   * gesture (the list keeping to its end), or no reader input came since the move was asked for.
   */
  readonly mayMoveView: boolean;
  /** A gesture of the reader's lasts: the list is not to be moved under the reader's hand. */
  readonly readerActive: boolean;
  /** Where the list stands, measured after a change of the list or after a scroll. */
  measured: (place: { distance: number; top: number }, after: 'change' | 'scroll') => void;
  readonly following: boolean;
  dispose: () => void;
}

export function createEndFollower({ atEndPx, scrollToEnd, busy, now = () => performance.now() }: EndFollowerOptions): EndFollower {
  let following = true;
  // Reader input and the timeline's own requests, counted: a request made after the latest input may be carried out.
  let inputs = 0;
  let requestedAfter = 0;
  let held = false;
  // The gesture that lasts (or lasted last): which way it can move the list, and when it last showed.
  let direction: Direction | null = null;
  let activeAt = -Infinity;
  let lastTop: number | null = null;
  let away = false;
  // A list placing itself elsewhere than at its end (where it was left) may be measured at its end before its
  // rows are laid out: that is not the end reached. Over once it is measured away from the end or the reader acts.
  let elsewhere = false;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const active = () => held || (direction !== null && now() - activeAt < GESTURE_REST_MS);
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const settle = () => {
    cancel();
    timer = setTimeout(() => {
      timer = null;
      if (!following || !away || busy()) return;
      // Not under the reader's hand: once the gesture is over.
      if (active()) return settle();
      requestedAfter = inputs;
      scrollToEnd();
    }, END_SETTLE_MS);
  };
  const input = (next: Direction) => {
    inputs += 1;
    elsewhere = false;
    direction = active() && direction !== null && direction !== next ? 'any' : next;
    activeAt = now();
  };

  return {
    placed: (atEnd) => {
      following = atEnd;
      elsewhere = !atEnd;
      lastTop = null;
      away = false;
      cancel();
      requestedAfter = inputs;
    },
    input,
    hold: (next) => {
      if (next) input('any');
      else activeAt = now(); // a fling goes on after the finger is lifted
      held = next;
    },
    requested: (to = 'message') => {
      requestedAfter = inputs;
      if (to === 'end') {
        following = true;
        elsewhere = false;
      }
    },
    get mayMoveView() {
      return requestedAfter === inputs || (following && !active());
    },
    get readerActive() {
      return active();
    },
    measured: ({ distance, top }, after) => {
      const movedUp = lastTop !== null && top < lastTop - 1;
      lastTop = top;
      // Whatever moved while a gesture lasts moved with it, measured after the scroll or after a change of the
      // list drawn in the same frame.
      const readers = active();
      // The scrolling of a gesture keeps it going: a smooth scroll or a fling outlasts its input.
      if (readers && after === 'scroll') activeAt = now();
      away = distance >= atEndPx;
      if (away || busy()) elsewhere = false;
      if (busy()) {
        following = false;
        cancel();
      } else if (elsewhere) {
        // Not yet where the list places itself.
      } else if (!away) {
        following = true;
        cancel();
      } else if (readers && direction !== 'down' && movedUp) {
        // The reader scrolled up, away from the end.
        following = false;
        cancel();
      } else if (following && timer === null) {
        settle();
      }
    },
    get following() {
      return following;
    },
    dispose: cancel,
  };
}
