import { useLayoutEffect, type RefObject } from 'react';

/** Where the narrow layouts begin (workspace.css uses the same width). */
export const NARROW_LAYOUT = '(max-width: 1200px)';

/**
 * Keeps the heights the narrow layouts size the centre by on the page element: `--page-h` (the page's
 * visible height), `--rail-h` (the bottom rail) and `--banner-h` (the connection banner and its gap, 0
 * without one). Below 1200 px the page scrolls, the rail stays at its foot and the centre row is the visible
 * height the rail leaves, so the timeline and the composer stay whole while the wrapped panels lie below.
 *
 * Measured only while a narrow layout applies, and from the resize observer, which reports after the
 * browser's own layout: reading sizes while the page is being drawn would force an extra layout of the whole
 * workspace, and every change of these inherited properties restyles all of it, so a value is written only
 * when it changed.
 */
export function usePageMeasure(page: RefObject<HTMLElement | null>, shown: boolean): void {
  useLayoutEffect(() => {
    const element = page.current;
    if (!element || typeof ResizeObserver === 'undefined' || typeof window.matchMedia !== 'function') return;
    const written = new Map<string, string>();
    const write = (name: string, value: string) => {
      if (written.get(name) === value) return;
      written.set(name, value);
      element.style.setProperty(name, value);
    };
    const measure = () => {
      const rail = element.querySelector<HTMLElement>(':scope > .workspace-rail');
      const banner = element.querySelector<HTMLElement>(':scope > .connection-banner');
      const gap = parseFloat(getComputedStyle(element).rowGap) || 0;
      write('--page-h', `${element.clientHeight}px`);
      write('--rail-h', `${rail?.offsetHeight ?? 0}px`);
      write('--banner-h', `${banner ? banner.offsetHeight + gap : 0}px`);
    };
    const observer = new ResizeObserver(measure);
    const watchChildren = () => {
      for (const child of Array.from(element.children)) observer.observe(child);
    };
    // The banner comes and goes; a new child is watched too (its first report measures again).
    const mutations = new MutationObserver(watchChildren);
    const narrow = window.matchMedia(NARROW_LAYOUT);
    const follow = () => {
      observer.disconnect();
      mutations.disconnect();
      if (!narrow.matches) return;
      observer.observe(element);
      watchChildren();
      mutations.observe(element, { childList: true });
    };
    follow();
    narrow.addEventListener('change', follow);
    return () => {
      narrow.removeEventListener('change', follow);
      observer.disconnect();
      mutations.disconnect();
    };
  }, [page, shown]);
}
