// A reader at the end of a message list stays there when the list's frame changes height (the connection
// banner coming or going above it shifts the layout for a moment). Whether the reader was at the end is the
// view's own reading from before the change, not the distance the shift made.

/**
 * Watches the scroller's height; on a change, scrolls to the end when `wasAtEnd` (given the height before the
 * change) says the reader was there, then calls `measured` so the view reads its position afresh. Gives the
 * function that stops watching.
 */
export function keepEndOnResize(
  element: HTMLElement,
  wasAtEnd: (heightBefore: number) => boolean,
  measured: () => void = () => {},
): () => void {
  if (typeof ResizeObserver === 'undefined') return () => {};
  let height = element.clientHeight;
  const observer = new ResizeObserver(() => {
    if (element.clientHeight === height) return;
    const before = height;
    height = element.clientHeight;
    if (wasAtEnd(before)) element.scrollTop = element.scrollHeight;
    measured();
  });
  observer.observe(element);
  return () => observer.disconnect();
}
