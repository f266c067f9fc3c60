import { useLayoutEffect, type RefObject } from 'react';

/**
 * Keeps the heights the narrow layouts size the centre by on the page element: `--page-h` (the page's
 * visible height), `--rail-h` (the bottom rail) and `--banner-h` (the connection banner and its gap, 0
 * without one). Below 1200 px the page scrolls, the rail stays at its foot and the centre row is the visible
 * height the rail leaves, so the timeline and the composer stay whole while the wrapped panels lie below.
 */
export function usePageMeasure(page: RefObject<HTMLElement | null>, shown: boolean): void {
  useLayoutEffect(() => {
    const element = page.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      const rail = element.querySelector<HTMLElement>(':scope > .workspace-rail');
      const banner = element.querySelector<HTMLElement>(':scope > .connection-banner');
      const gap = parseFloat(getComputedStyle(element).rowGap) || 0;
      element.style.setProperty('--page-h', `${element.clientHeight}px`);
      element.style.setProperty('--rail-h', `${rail?.offsetHeight ?? 0}px`);
      element.style.setProperty('--banner-h', `${banner ? banner.offsetHeight + gap : 0}px`);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    const watchChildren = () => {
      for (const child of Array.from(element.children)) observer.observe(child);
    };
    watchChildren();
    // The banner comes and goes; a new child is watched too.
    const mutations = new MutationObserver(() => {
      watchChildren();
      measure();
    });
    mutations.observe(element, { childList: true });
    measure();
    return () => {
      observer.disconnect();
      mutations.disconnect();
    };
  }, [page, shown]);
}
