// The regions of the workspace for the keyboard: the server list, the channels, the messages, the composer,
// the members (and in the home space the conversations and the contact panel), each marked `data-region`.
// F6 moves the focus to the next region in the page's order, Shift+F6 to the previous one; the skip link at the
// top of the page goes straight to the composer.
const FOCUSABLE = 'textarea:not([disabled]), input:not([disabled]), button:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

const shown = (element: HTMLElement) => element.getClientRects().length > 0;

export function regionsOf(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('[data-region]')].filter(shown);
}

/** Puts the focus in a region: the region itself when it takes focus, else its first control. */
export function focusRegion(region: HTMLElement): boolean {
  const target = region.matches(FOCUSABLE) ? region : [...region.querySelectorAll<HTMLElement>(FOCUSABLE)].find(shown);
  if (target) {
    target.focus();
    return true;
  }
  region.tabIndex = -1;
  region.focus();
  return document.activeElement === region;
}

/** The region after (or before) the one that holds the focus now, wrapping around. */
export function nextRegion(regions: readonly HTMLElement[], active: Element | null, backwards: boolean): HTMLElement | null {
  if (regions.length === 0) return null;
  const current = regions.findIndex((region) => active !== null && region.contains(active));
  if (current < 0) return backwards ? regions[regions.length - 1] : regions[0];
  return regions[(current + (backwards ? regions.length - 1 : 1)) % regions.length];
}

/** Installs F6 and Shift+F6 on the window; returns the uninstall. */
export function installRegionKeys(root: HTMLElement): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'F6' || event.altKey || event.ctrlKey || event.metaKey) return;
    // A dialog keeps the focus inside it.
    if (document.querySelector('[role="dialog"][aria-modal="true"]')) return;
    const target = nextRegion(regionsOf(root), document.activeElement, event.shiftKey);
    if (!target) return;
    event.preventDefault();
    focusRegion(target);
  };
  window.addEventListener('keydown', onKeyDown);
  return () => window.removeEventListener('keydown', onKeyDown);
}

/** The skip link: to the composer's text area, else to the messages or the first region. */
export function skipToComposer(root: HTMLElement): void {
  const regions = regionsOf(root);
  const composer = regions.find((region) => region.dataset.region === 'composer');
  const messages = regions.find((region) => region.dataset.region === 'messages');
  const area = composer?.querySelector<HTMLElement>('textarea:not([disabled])');
  if (area) area.focus();
  else if (messages) focusRegion(messages);
  else if (regions[0]) focusRegion(regions[0]);
}
