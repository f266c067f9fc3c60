// Whether the reader follows the end of a message list, told apart from where the list's own changes leave the
// view. A catch-up after a reconnect puts many rows at the end at once and changes rows above; the virtual
// list measures them as they are drawn and can come to rest short of the end. A reader who was following the
// end and did not move the list meanwhile is brought back to it once the list has settled; one who scrolled
// away (a scroll upwards by more than the list shrank: no change of the list explains it), pressed a key or
// touched the list, or a jump to a message, ends the following until the end is reached again.

/** How long after a change the list is left to settle before the end is restored. */
export const END_SETTLE_MS = 250;
/** Input this recent means the reader moved the list. */
export const INPUT_RECENT_MS = 1000;

export interface EndFollowerOptions {
  /** The end counts as reached below this distance, in pixels. */
  atEndPx: number;
  scrollToEnd: () => void;
  /** A jump or highlight is under way: the view is meant to be elsewhere. */
  busy: () => boolean;
  now?: () => number;
}

export interface EndFollower {
  /** The reader touched the list (wheel, key, touch, pointer). */
  moved: () => void;
  /** Where the list stands, measured after a change of the list or after a scroll. */
  measured: (place: { distance: number; top: number; height: number }, after: 'change' | 'scroll') => void;
  readonly following: boolean;
  dispose: () => void;
}

export function createEndFollower({ atEndPx, scrollToEnd, busy, now = () => performance.now() }: EndFollowerOptions): EndFollower {
  let following = true;
  let movedAt = -Infinity;
  let last = { top: 0, height: -1 };
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const readerMoved = () => now() - movedAt < INPUT_RECENT_MS;
  return {
    moved: () => {
      movedAt = now();
    },
    measured: ({ distance, top, height }, after) => {
      // Upwards by more than the list shrank: the virtual list moves its position up only by what rows above
      // the view lost when measured anew (and down for what they gained), a reader (or a script) by any amount.
      const scrolledUp = after === 'scroll' && last.height >= 0 && last.top - top > Math.max(0, last.height - height) + 1;
      last = { top, height };
      if (busy()) {
        following = false;
        cancel();
      } else if (distance < atEndPx) {
        following = true;
        cancel();
      } else if (readerMoved() || scrolledUp) {
        following = false;
        cancel();
      } else if (following && timer === null) {
        timer = setTimeout(() => {
          timer = null;
          if (following && !busy() && !readerMoved()) scrollToEnd();
        }, END_SETTLE_MS);
      }
    },
    get following() {
      return following;
    },
    dispose: cancel,
  };
}
