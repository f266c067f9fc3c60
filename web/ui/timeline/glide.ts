// Following a new message at the end of a list: the list is scrolled to its end at once and its content glides
// the same distance up over a few frames, an animation of a transform that the compositor draws. It looks like
// a smooth scroll, but a smooth scroll sends a scroll event every frame and the virtual list works out its rows
// again for each: most of what a new message cost in garbage and frames.

/** How long the content takes to glide into place. */
export const GLIDE_MS = 180;

export interface Glide {
  /**
   * The list is about to be scrolled towards its end at once: the scrolls that follow within the glide's time
   * are drawn as a glide. False when the page cannot animate (the caller then scrolls smoothly instead).
   */
  start(): boolean;
  /** Ends a glide under way and stops listening. */
  dispose(): void;
}

/** The transform's vertical offset the content is drawn at now, in pixels. */
function drawnOffset(content: HTMLElement): number {
  const transform = getComputedStyle(content).transform;
  if (!transform || transform === 'none') return 0;
  const values = transform.slice(transform.indexOf('(') + 1, -1).split(',');
  // matrix(a, b, c, d, tx, ty) or matrix3d(..., tx, ty, tz, 1)
  const y = Number(values.length === 16 ? values[13] : values[5]);
  return Number.isFinite(y) ? y : 0;
}

/** A glide for the list in `scroller`, whose first child is the moving content. */
export function createGlide(scroller: HTMLElement, duration = GLIDE_MS): Glide {
  let top = 0;
  let animation: Animation | null = null;
  let listening = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const content = () => scroller.firstElementChild as HTMLElement | null;
  const stop = () => {
    if (listening) scroller.removeEventListener('scroll', onScroll);
    listening = false;
    clearTimeout(timer);
  };
  const end = () => {
    stop();
    animation?.cancel();
    animation = null;
  };
  function onScroll() {
    const moved = scroller.scrollTop - top;
    top = scroller.scrollTop;
    const element = content();
    if (!element) return end();
    // The reader took over: the content goes to where the list really is.
    if (moved < 0) return end();
    if (moved === 0) return;
    const from = (animation ? drawnOffset(element) : 0) + moved;
    animation?.cancel();
    animation = element.animate([{ transform: `translateY(${from}px)` }, { transform: 'translateY(0)' }], {
      duration,
      easing: 'ease-out',
    });
    animation.onfinish = () => (animation = null);
    clearTimeout(timer);
    timer = setTimeout(stop, duration + 100);
  }

  return {
    start() {
      const element = content();
      if (!element || typeof element.animate !== 'function') return false;
      top = scroller.scrollTop;
      if (!listening) scroller.addEventListener('scroll', onScroll, { passive: true });
      listening = true;
      clearTimeout(timer);
      // The list's own scroll comes within a frame or two; without one the glide stops listening.
      timer = setTimeout(stop, duration + 100);
      return true;
    },
    dispose: end,
  };
}
