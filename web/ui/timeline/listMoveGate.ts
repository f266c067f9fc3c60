// The virtual list moves its scroller to a target (an item, the end) with the scroller's `scrollTo`, and retries
// that move whenever rows were measured right after it, for up to a second or so after it was asked for; its
// own following of the end does the same. A reader who scrolled away meanwhile was pulled back to the target.
// The gate lets such moves through only while `allowed` says so. The list's other adjustments (keeping the rows
// in view where they are while rows above are measured, with `scrollBy`) and the browser's own scrolling
// (wheel, keys, scroll bar, focus) do not pass through it.

/** Puts the gate on the scroller's `scrollTo`; gives the function that takes it off. */
export function gateListMoves(element: HTMLElement, allowed: () => boolean): () => void {
  const move = Element.prototype.scrollTo;
  Object.defineProperty(element, 'scrollTo', {
    configurable: true,
    writable: true,
    value: function gatedScrollTo(this: Element, ...args: unknown[]) {
      if (allowed()) Reflect.apply(move, this, args);
    },
  });
  return () => {
    Reflect.deleteProperty(element, 'scrollTo');
  };
}
