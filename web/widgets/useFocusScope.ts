import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';

/** Whether Tab can reach the element: enabled, not taken out of the order, drawn and not hidden. */
function reachable(element: HTMLElement): boolean {
  if (element.matches(':disabled, [tabindex="-1"], input[type="hidden"]')) return false;
  if (element.closest('[hidden], [inert]')) return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === 'none') return false;
    if (node === element && style.visibility === 'hidden') return false;
  }
  return true;
}

/** The elements inside `root` that Tab visits, in document order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(reachable);
}

export interface FocusScopeOptions {
  /** Escape runs this (and goes no further) while the scope is the topmost one; absent: Escape is left alone. */
  onEscape?: () => void;
  /** Tab and Shift+Tab wrap around inside the scope (dialogs, popovers); false leaves Tab to the caller (menus). */
  trapTab?: boolean;
  /**
   * Where focus goes on open: the element marked `data-autofocus`, else the first tab stop, else the root
   * ("first"); the root itself ("root"); nowhere, the caller moves it ("none").
   */
  initialFocus?: 'first' | 'root' | 'none';
  /** False while the layer is still hidden for measuring (it cannot hold focus yet); focus moves in once true. */
  ready?: boolean;
}

// Open scopes, newest last: only the newest answers keys, so a confirmation over a dialog or a menu inside one
// closes alone.
const openScopes: object[] = [];

/**
 * A layer that holds focus while it is open (dialogs, popovers, menus): focus moves in, Tab stays inside,
 * Escape closes, and focus goes back to the element that had it once the layer goes away, unless the person
 * has since put it somewhere else.
 */
export function useFocusScope(root: RefObject<HTMLElement | null>, options: FocusScopeOptions = {}): void {
  const { trapTab = true, initialFocus = 'first', ready = true } = options;
  const escapeRef = useRef(options.onEscape);
  escapeRef.current = options.onEscape;

  // A layout effect: its clean-up runs while the layer is still in place and before the rest of the page
  // changes, so the opener can still take focus even when it shows only while its row holds focus.
  useLayoutEffect(() => {
    const scope = {};
    openScopes.push(scope);
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const element = root.current;

    const onKeyDown = (event: KeyboardEvent) => {
      if (openScopes[openScopes.length - 1] !== scope) return;
      if (event.key === 'Escape') {
        const escape = escapeRef.current;
        if (!escape) return;
        event.stopPropagation();
        event.preventDefault();
        escape();
        return;
      }
      const container = root.current;
      if (event.key !== 'Tab' || !trapTab || !container) return;
      const stops = tabStops(container);
      const active = document.activeElement;
      if (stops.length === 0) {
        event.preventDefault();
        container.focus();
        return;
      }
      const head = stops[0];
      const tail = stops[stops.length - 1];
      const outside = !container.contains(active);
      if (event.shiftKey && (active === head || active === container || outside)) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && (active === tail || outside)) {
        event.preventDefault();
        head.focus();
      }
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      openScopes.splice(openScopes.indexOf(scope), 1);
      const active = document.activeElement;
      const focusLeft = !active || active === document.body || !!element?.contains(active);
      if (previous?.isConnected && focusLeft) previous.focus();
    };
  }, []);

  const focused = useRef(false);
  useEffect(() => {
    const element = root.current;
    if (!ready || focused.current || !element || initialFocus === 'none') return;
    focused.current = true;
    const first = initialFocus === 'first' ? (element.querySelector<HTMLElement>('[data-autofocus]') ?? tabStops(element)[0]) : undefined;
    (first ?? element).focus();
  }, [ready]);
}
