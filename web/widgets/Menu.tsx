import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { placeMenu, type Point } from './menuPosition';
import { useFocusScope } from './useFocusScope';
import './widgets.css';

export interface MenuEntry {
  key: string;
  label: string;
  onSelect: () => void;
  /** Drawn in the danger colour (delete, leave). */
  danger?: boolean;
  /** Shown but not choosable; `hint` says why. */
  disabled?: boolean;
  hint?: string;
  /** A choice of a set (the presence menu): marks the current one. */
  checked?: boolean;
}

interface MenuProps {
  /** Accessible name of the menu. */
  label: string;
  entries: MenuEntry[];
  /** The pointer position (context menus) or the corner of the element that opened it. */
  at: Point;
  /** "above": the menu's bottom edge sits at `at.y` (menus opened from the bottom rail). */
  placement?: 'below' | 'above';
  /** Also close on any scroll of the page (menus of scrolling columns). */
  closeOnScroll?: boolean;
  onClose: () => void;
  className?: string;
}

const itemsOf = (root: HTMLElement | null) =>
  Array.from(root?.querySelectorAll<HTMLButtonElement>('[role^="menuitem"]:not([aria-disabled="true"])') ?? []);

/**
 * A menu in a layer of its own, kept inside the window. It closes on a mouse press outside it, a resize or
 * blur of the window, Escape or Tab (and on scrolling when asked); arrow keys, Home and End move between its
 * entries, Enter and Space choose one. Focus moves into it and returns where it was when it closes.
 */
export function Menu({ label, entries, at, placement = 'below', closeOnScroll = false, onClose, className }: MenuProps) {
  const root = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const [position, setPosition] = useState<Point | null>(null);
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const point = placement === 'above' ? { x: at.x, y: at.y - size.height } : at;
    setPosition(placeMenu(point, size, { width: window.innerWidth, height: window.innerHeight }));
  }, [at.x, at.y, placement, entries.length]);

  // The first entry takes focus once the menu is placed (hidden for measuring, it cannot hold it); focus goes back
  // where it was when the menu closes by keyboard or a choice (a press elsewhere keeps its own).
  useFocusScope(root, { onEscape: () => closeRef.current(), trapTab: false, ready: position !== null });
  const firstEnabled = entries.find((entry) => !entry.disabled)?.key;

  useEffect(() => {
    const close = () => closeRef.current();
    const onPointerDown = (e: Event) => {
      if (root.current && e.target instanceof Node && root.current.contains(e.target)) return;
      close();
    };
    document.addEventListener('mousedown', onPointerDown, true);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    if (closeOnScroll) window.addEventListener('scroll', close, true);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
      window.removeEventListener('scroll', close, true);
    };
  }, [closeOnScroll]);

  const onKeyDown = (e: ReactKeyboardEvent) => {
    const items = itemsOf(root.current);
    if (items.length === 0) return;
    const index = items.indexOf(document.activeElement as HTMLButtonElement);
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = index < 0 ? 0 : (index + 1) % items.length;
    else if (e.key === 'ArrowUp') next = index <= 0 ? items.length - 1 : index - 1;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = items.length - 1;
    else if (e.key === 'Tab') {
      // Focus goes back to the element that opened the menu; the next Tab moves on from there.
      e.preventDefault();
      onClose();
      return;
    }
    if (next === null) return;
    e.preventDefault();
    items[next].focus();
  };

  const choose = (entry: MenuEntry) => {
    if (entry.disabled) return;
    onClose();
    entry.onSelect();
  };

  return createPortal(
    <div
      ref={root}
      role="menu"
      aria-label={label}
      className={['menu', className].filter(Boolean).join(' ')}
      style={position ? { left: position.x, top: position.y } : { left: at.x, top: at.y, visibility: 'hidden' }}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      {entries.map((entry) => (
        <button
          key={entry.key}
          type="button"
          role={entry.checked === undefined ? 'menuitem' : 'menuitemradio'}
          aria-checked={entry.checked}
          aria-disabled={entry.disabled || undefined}
          title={entry.disabled ? entry.hint : undefined}
          tabIndex={-1}
          data-autofocus={entry.key === firstEnabled || undefined}
          className={['menu-item', entry.danger ? 'is-danger' : '', entry.checked ? 'is-checked' : ''].filter(Boolean).join(' ')}
          onClick={() => choose(entry)}
        >
          {entry.label}
        </button>
      ))}
    </div>,
    document.body,
  );
}
