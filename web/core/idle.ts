// Work for a quiet moment of the page.

/** Runs `work` when the page is idle (at the latest after `timeoutMs`); answers the cancel. */
export function whenIdle(work: () => void, timeoutMs = 2000): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(work, { timeout: timeoutMs });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = setTimeout(work, Math.min(500, timeoutMs));
  return () => clearTimeout(timer);
}
