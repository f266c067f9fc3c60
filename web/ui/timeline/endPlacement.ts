// The first placement of a list that opens at its end. The virtual list would place its rows there itself, four
// frames after they were measured, and keep them hidden until nothing changed for a further 150 ms: about a
// third of a second after the channel was chosen. Here the list is moved to its end every frame, watched, and
// shown in the frame its newest row sits on screen at the end.

/** The list is shown after this long even when it never came to rest at its end. */
export const PLACE_WAIT_MS = 1000;

/** Whether the newest message's row is drawn at the end of the scroller, inside its visible area. */
export function placedAtEnd(scroller: HTMLElement, newestId: string): boolean {
  const rows = scroller.querySelectorAll<HTMLElement>('.message-row');
  const last = rows[rows.length - 1];
  if (!last || last.dataset.messageId !== newestId) return false;
  if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight > 1) return false;
  const box = last.getBoundingClientRect();
  const view = scroller.getBoundingClientRect();
  return box.height > 0 && box.bottom <= view.bottom + 1 && box.bottom > view.top;
}

/** Input on the list by which the reader takes over: the placement stops where the list is. */
const READER_INPUT = ['wheel', 'touchstart', 'keydown', 'pointerdown'] as const;

/**
 * Watches the scroller every frame until `placedAtEnd` holds, the reader touched the list or `PLACE_WAIT_MS`
 * passed, then calls `placed` once; in every frame before, `toEnd` moves the list towards its end. Answers the
 * cancel.
 */
export function placeAtEnd(
  scroller: () => HTMLElement | null,
  newestId: () => string | null,
  placed: () => void,
  toEnd: () => void,
  now = () => performance.now(),
): () => void {
  const since = now();
  let frame = 0;
  let watched: HTMLElement | null = null;
  const unwatch = () => {
    for (const input of READER_INPUT) watched?.removeEventListener(input, done);
    watched = null;
  };
  function done() {
    cancelAnimationFrame(frame);
    unwatch();
    placed();
  }
  const step = () => {
    const element = scroller();
    const newest = newestId();
    if ((element && newest && placedAtEnd(element, newest)) || now() - since > PLACE_WAIT_MS) return done();
    if (element && element !== watched) {
      unwatch();
      watched = element;
      for (const input of READER_INPUT) element.addEventListener(input, done, { passive: true });
    }
    toEnd();
    frame = requestAnimationFrame(step);
  };
  frame = requestAnimationFrame(step);
  return () => {
    cancelAnimationFrame(frame);
    unwatch();
  };
}
