export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Space kept between a menu and the window's edge. */
export const MENU_EDGE_MARGIN = 8;

/**
 * Where a menu of `size` opened at `point` goes so that all of it stays inside a window of `viewport`:
 * to the left of the point when it would cross the right edge, above it when it would cross the bottom,
 * and never beyond the top or left edge.
 */
export function placeMenu(point: Point, size: Size, viewport: Size, margin = MENU_EDGE_MARGIN): Point {
  const maxX = viewport.width - size.width - margin;
  const maxY = viewport.height - size.height - margin;
  return {
    x: Math.max(margin, Math.min(point.x, maxX)),
    y: Math.max(margin, Math.min(point.y, maxY)),
  };
}
