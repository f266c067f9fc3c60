// A reader following the end of a message list stays there when the list's frame changes height (the
// connection banner coming or going above it shifts the layout for a moment). Whether the reader follows is
// the view's own judgement from before the change, not the distance the shift made.

/**
 * Watches the scroller's height; on a change, scrolls to the end when `following` says the reader follows it,
 * then calls `measured` so the view reads its position afresh. Gives the function that stops watching.
 */
export function keepEndOnResize(element: HTMLElement, following: () => boolean, measured: () => void = () => {}): () => void {
  if (typeof ResizeObserver === 'undefined') return () => {};
  let height = element.clientHeight;
  const observer = new ResizeObserver(() => {
    if (element.clientHeight === height) return;
    height = element.clientHeight;
    if (following()) element.scrollTop = element.scrollHeight;
    measured();
  });
  observer.observe(element);
  return () => observer.disconnect();
}
