import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { Point } from './menuPosition';

/** How far the pointer moves with the main button held before a press becomes a drag. */
export const DRAG_THRESHOLD = 6;

export interface PointerDragHandlers<T> {
  /** Every pointer move of a started drag. */
  onMove: (payload: T, at: Point) => void;
  /** The main button released after a drag. */
  onDrop: (payload: T, at: Point) => void;
  /** The press ended, however: released, cancelled, or the window lost the focus. */
  onEnd: () => void;
}

/**
 * Dragging something with the main button: `press` on pointerdown remembers what and where; the drag
 * starts once the pointer moved `DRAG_THRESHOLD` px away. `clickEndsDrag` tells a click handler whether the
 * click is only the one a browser may send after the release of a drag (it is no choice); it answers true
 * once, and a click that went elsewhere does not swallow the next real one.
 */
export function usePointerDrag<T>(handlers: PointerDragHandlers<T>) {
  const current = useRef<{ payload: T; x: number; y: number; dragging: boolean } | null>(null);
  const afterDrag = useRef(false);
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    const end = () => {
      current.current = null;
      latest.current.onEnd();
    };
    const onMove = (e: PointerEvent) => {
      const drag = current.current;
      if (!drag) return;
      if ((e.buttons & 1) === 0) return end();
      if (!drag.dragging && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < DRAG_THRESHOLD) return;
      drag.dragging = true;
      latest.current.onMove(drag.payload, { x: e.clientX, y: e.clientY });
    };
    const onUp = (e: PointerEvent) => {
      const drag = current.current;
      if (drag?.dragging) {
        afterDrag.current = true;
        window.setTimeout(() => (afterDrag.current = false), 0);
        latest.current.onDrop(drag.payload, { x: e.clientX, y: e.clientY });
      }
      end();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', end);
    window.addEventListener('blur', end);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', end);
      window.removeEventListener('blur', end);
    };
  }, []);

  const press = (payload: T, e: ReactPointerEvent) => {
    current.current = { payload, x: e.clientX, y: e.clientY, dragging: false };
  };
  const clickEndsDrag = (): boolean => {
    if (!afterDrag.current) return false;
    afterDrag.current = false;
    return true;
  };
  return { press, clickEndsDrag };
}
