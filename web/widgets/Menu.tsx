import {
  forwardRef,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type CSSProperties,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';
import { placeMenu, type Point } from './menuPosition';
import { useFocusScope } from './useFocusScope';
import './widgets.css';

// Menus: a panel of items with roving focus (arrow keys, Home, End; Tab closes), submenus opened with the
// right arrow and left with the left one, closed on a press outside, a resize or blur of the window. `Menu`
// draws a list of entries; a menu with richer items (the member menu) builds on `MenuPanel` and `MenuItem`.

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
  /** Entries of a submenu this entry opens (its `onSelect` is not used). */
  submenu?: MenuEntry[];
}

const SUBMENU_GAP = 4;
const EDGE = 12;

/** The items of one panel that can take focus. */
export const menuItemsOf = (root: HTMLElement | null) =>
  Array.from(root?.querySelectorAll<HTMLElement>('[role^="menuitem"]:not([aria-disabled="true"]):not(:disabled)') ?? []);

/** Arrow keys, Home and End move between the items of one panel; a slider keeps its own arrows. */
export function moveMenuFocus(event: ReactKeyboardEvent, root: HTMLElement | null): boolean {
  if (event.target instanceof HTMLInputElement) return false;
  const items = menuItemsOf(root);
  if (items.length === 0) return false;
  const index = items.indexOf(document.activeElement as HTMLElement);
  let next: number | null = null;
  if (event.key === 'ArrowDown') next = index < 0 ? 0 : (index + 1) % items.length;
  else if (event.key === 'ArrowUp') next = index <= 0 ? items.length - 1 : index - 1;
  else if (event.key === 'Home') next = 0;
  else if (event.key === 'End') next = items.length - 1;
  if (next === null) return false;
  event.preventDefault();
  items[next].focus();
  return true;
}

/**
 * Closes a menu on a mouse press outside its panels, a resize or blur of the window, and (when asked) on
 * scrolling that moves what opened it: the page, or a scrolling column that holds the opener. A list elsewhere
 * that scrolls by itself (the timeline following new messages) leaves the menu open.
 */
export function useMenuDismiss(
  panels: readonly RefObject<HTMLElement | null>[],
  onClose: () => void,
  options: { closeOnScroll?: boolean } = {},
): void {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const panelsRef = useRef(panels);
  panelsRef.current = panels;
  // Focus is still on the opener while the menu first renders; it moves into the menu afterwards.
  const opener = useRef<Element | null>(typeof document === 'undefined' ? null : document.activeElement);
  const { closeOnScroll = false } = options;
  useEffect(() => {
    const close = () => closeRef.current();
    const inside = (target: EventTarget | null) =>
      target instanceof Node && panelsRef.current.some((panel) => !!panel.current?.contains(target));
    const onPointerDown = (event: Event) => {
      if (!inside(event.target)) close();
    };
    const onScroll = (event: Event) => {
      if (inside(event.target)) return;
      const from = opener.current;
      const movesOpener = !from || from === document.body || !(event.target instanceof Node) || event.target.contains(from);
      if (movesOpener) close();
    };
    document.addEventListener('mousedown', onPointerDown, true);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    if (closeOnScroll) window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [closeOnScroll]);
}

interface MenuPanelProps {
  label: string;
  className?: string;
  style?: CSSProperties;
  /** Tab closes the whole menu (focus goes back to its opener, the next Tab moves on from there). */
  onClose: () => void;
  /** The right arrow on an item that has a submenu. */
  onOpenSubmenu?: (trigger: HTMLElement) => void;
  /** The left arrow inside a submenu. */
  onLeaveSubmenu?: () => void;
  children: ReactNode;
  [data: `data-${string}`]: string | undefined;
}

/** One panel of a menu: its items take focus in turn. */
export const MenuPanel = forwardRef<HTMLDivElement, MenuPanelProps>(function MenuPanel(
  { label, className, style, onClose, onOpenSubmenu, onLeaveSubmenu, children, ...data },
  ref,
) {
  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (moveMenuFocus(event, event.currentTarget)) return;
    const active = document.activeElement as HTMLElement | null;
    if (
      event.key === 'ArrowRight' &&
      onOpenSubmenu &&
      active?.getAttribute('aria-haspopup') === 'menu' &&
      event.currentTarget.contains(active)
    ) {
      event.preventDefault();
      onOpenSubmenu(active);
    } else if (event.key === 'ArrowLeft' && onLeaveSubmenu) {
      event.preventDefault();
      onLeaveSubmenu();
    } else if (event.key === 'Tab') {
      event.preventDefault();
      onClose();
    }
  };
  return (
    <div
      ref={ref}
      role="menu"
      aria-label={label}
      className={['menu', className].filter(Boolean).join(' ')}
      style={style}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
      {...data}
    >
      {children}
    </div>
  );
});

interface MenuItemProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'role' | 'onSelect' | 'onClick' | 'disabled'> {
  /** A click, Enter or Space on the item (not while disabled); it receives the item, for a submenu's place. */
  onSelect: (item: HTMLButtonElement) => void;
  danger?: boolean;
  /** Shown but not choosable; `hint` says why. */
  disabled?: boolean;
  hint?: string;
  /** Marks a choice: a radio item of a set, or a checkbox item that toggles. */
  checked?: boolean;
  checkKind?: 'radio' | 'checkbox';
  /** Whether the submenu this item opens is open (undefined: the item opens none). */
  submenuOpen?: boolean;
  children: ReactNode;
}

/** One item of a menu panel. */
export function MenuItem({
  onSelect,
  danger,
  disabled,
  hint,
  checked,
  checkKind = 'checkbox',
  submenuOpen,
  className,
  children,
  ...rest
}: MenuItemProps) {
  const role = checked === undefined ? 'menuitem' : checkKind === 'radio' ? 'menuitemradio' : 'menuitemcheckbox';
  return (
    <button
      type="button"
      role={role}
      aria-checked={checked}
      aria-haspopup={submenuOpen === undefined ? undefined : 'menu'}
      aria-expanded={submenuOpen}
      aria-disabled={disabled || undefined}
      title={disabled ? hint : undefined}
      tabIndex={-1}
      className={[
        'menu-item',
        danger ? 'is-danger' : '',
        checked ? 'is-checked' : '',
        submenuOpen !== undefined ? 'has-submenu' : '',
        className,
      ]
        .filter(Boolean)
        .join(' ')}
      {...rest}
      onClick={(event) => {
        if (!disabled) onSelect(event.currentTarget);
      }}
    >
      {children}
    </button>
  );
}

/** Where a submenu goes: beside its item, to the right, or to the left when the right has no room. */
export function submenuPosition(
  menu: DOMRect | { left: number; right: number },
  itemTop: number,
  size: { width: number; height: number },
): Point {
  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const right = menu.right + SUBMENU_GAP;
  const x = right + size.width > viewport.width - EDGE ? menu.left - SUBMENU_GAP - size.width : right;
  return { x: Math.max(EDGE, x), y: Math.max(EDGE, Math.min(itemTop, viewport.height - size.height - EDGE)) };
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

/**
 * A menu of entries in a layer of its own, kept inside the window. It closes on a mouse press outside it, a
 * resize or blur of the window, Escape or Tab (and on scrolling when asked); arrow keys, Home and End move
 * between its entries, Enter and Space choose one, the right arrow opens an entry's submenu and the left arrow
 * goes back. Focus moves into it and returns where it was when it closes.
 */
export function Menu({ label, entries, at, placement = 'below', closeOnScroll = false, onClose, className }: MenuProps) {
  const layer = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const sub = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const [position, setPosition] = useState<Point | null>(null);
  const [open, setOpen] = useState<{ key: string; top: number } | null>(null);
  const [subPosition, setSubPosition] = useState<Point | null>(null);
  const { x, y } = at;
  const count = entries.length;
  // Measured again when the number of entries changes the menu's size.
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const point = placement === 'above' ? { x, y: y - size.height } : { x, y };
    setPosition(placeMenu(point, size, { width: window.innerWidth, height: window.innerHeight }));
  }, [x, y, placement, count]);

  // The first entry takes focus once the menu is placed (hidden for measuring, it cannot hold it); focus goes back
  // where it was when the menu closes by keyboard or a choice (a press elsewhere keeps its own).
  useFocusScope(layer, { onEscape: () => closeRef.current(), trapTab: false, ready: position !== null });
  useMenuDismiss([root, sub], onClose, { closeOnScroll });
  const firstEnabled = entries.find((entry) => !entry.disabled)?.key;
  const openEntry = open ? entries.find((entry) => entry.key === open.key && entry.submenu) : undefined;

  // A submenu is measured hidden, then placed beside its entry and given focus.
  useLayoutEffect(() => {
    setSubPosition(null);
    if (!open || !sub.current || !root.current) return;
    setSubPosition(
      submenuPosition(root.current.getBoundingClientRect(), open.top, { width: sub.current.offsetWidth, height: sub.current.offsetHeight }),
    );
  }, [open]);
  useEffect(() => {
    if (subPosition) menuItemsOf(sub.current)[0]?.focus();
  }, [subPosition]);

  const toggleSubmenu = (key: string, trigger: HTMLElement) =>
    setOpen((current) => (current?.key === key ? null : { key, top: trigger.getBoundingClientRect().top }));
  const leaveSubmenu = () => {
    const key = open?.key;
    setOpen(null);
    root.current?.querySelector<HTMLElement>(`[data-entry="${key}"]`)?.focus();
  };
  const choose = (entry: MenuEntry) => {
    onClose();
    entry.onSelect();
  };
  const item = (entry: MenuEntry, autoFocus: boolean) => (
    <MenuItem
      key={entry.key}
      data-entry={entry.key}
      data-autofocus={autoFocus || undefined}
      danger={entry.danger}
      disabled={entry.disabled}
      hint={entry.hint}
      checked={entry.checked}
      checkKind="radio"
      submenuOpen={entry.submenu ? open?.key === entry.key : undefined}
      onSelect={(trigger) => (entry.submenu ? toggleSubmenu(entry.key, trigger) : choose(entry))}
    >
      {entry.label}
    </MenuItem>
  );

  return createPortal(
    <div ref={layer} className="menu-layer">
      <MenuPanel
        ref={root}
        label={label}
        className={className}
        style={position ? { left: position.x, top: position.y } : { left: at.x, top: at.y, visibility: 'hidden' }}
        onClose={onClose}
        onOpenSubmenu={(trigger) => {
          const key = trigger.dataset.entry;
          if (key && open?.key !== key) toggleSubmenu(key, trigger);
          else if (key) menuItemsOf(sub.current)[0]?.focus();
        }}
      >
        {entries.map((entry) => item(entry, entry.key === firstEnabled))}
      </MenuPanel>
      {openEntry?.submenu ? (
        <MenuPanel
          ref={sub}
          label={openEntry.label}
          className={['menu-submenu', className].filter(Boolean).join(' ')}
          style={subPosition ? { left: subPosition.x, top: subPosition.y } : { left: 0, top: 0, visibility: 'hidden' }}
          onClose={onClose}
          onLeaveSubmenu={leaveSubmenu}
        >
          {openEntry.submenu.map((entry) => item(entry, false))}
        </MenuPanel>
      ) : null}
    </div>,
    document.body,
  );
}
