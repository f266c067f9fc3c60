import { cloneElement, useEffect, useId, useRef, useState, type ReactElement } from 'react';
import { createPortal } from 'react-dom';
import { placeMenu } from './menuPosition';
import './widgets.css';

const SHOW_DELAY_MS = 350;

interface TooltipProps {
  text: string;
  /** One element; it gets `aria-describedby` pointing at the tooltip. */
  children: ReactElement<{ 'aria-describedby'?: string }>;
  /** Where the tip goes relative to the element (default above). */
  side?: 'above' | 'below';
}

/**
 * A short text shown while the pointer rests on an element or the element has keyboard focus; Escape hides
 * it. It is drawn in a layer of its own, kept inside the window. Works on controls marked `aria-disabled`
 * (a control with the `disabled` attribute gets no pointer or focus events).
 */
export function Tooltip({ text, children, side = 'above' }: TooltipProps) {
  const id = useId();
  const anchor = useRef<HTMLSpanElement>(null);
  const tip = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<{ x: number; y: number } | null>(null);

  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const show = (delay: number) => {
    cancel();
    timer.current = setTimeout(() => setOpen(true), delay);
  };
  const hide = () => {
    cancel();
    setOpen(false);
    setPosition(null);
  };

  useEffect(() => cancel, []);

  useEffect(() => {
    if (!open) return;
    const target = anchor.current?.firstElementChild ?? anchor.current;
    const el = tip.current;
    if (!target || !el) return;
    const rect = target.getBoundingClientRect();
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const x = rect.left + rect.width / 2 - size.width / 2;
    const y = side === 'above' ? rect.top - size.height - 6 : rect.bottom + 6;
    setPosition(placeMenu({ x, y }, size, { width: window.innerWidth, height: window.innerHeight }, 4));
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') hide();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', hide, true);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', hide, true);
    };
  }, [open, side]);

  return (
    <span
      ref={anchor}
      className="tooltip-anchor"
      onPointerEnter={() => show(SHOW_DELAY_MS)}
      onPointerLeave={hide}
      onFocus={() => show(0)}
      onBlur={hide}
      onPointerDown={hide}
    >
      {cloneElement(children, { 'aria-describedby': id })}
      {createPortal(
        <span
          ref={tip}
          id={id}
          role="tooltip"
          className={open ? 'tooltip is-open' : 'tooltip'}
          style={position ? { left: position.x, top: position.y } : undefined}
        >
          {text}
        </span>,
        document.body,
      )}
    </span>
  );
}
