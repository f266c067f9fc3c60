// Where the member cards go: the popout beside its anchor, the member menu at the pointer, each kept inside
// the window.
import type { AnchorRect } from '../../core/members/memberCards';
import type { Point, Size } from '../../widgets/menuPosition';

export const POPOUT_SIZE: Size = { width: 340, height: 440 };
const POPOUT_MARGIN = 16;
const POPOUT_GAP = 18;
const POPOUT_LIFT = 24;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

/**
 * The popout's corner: its top 24 px above the anchor's, to the anchor's right (18 px away) when it fits,
 * else to its left, all kept 16 px inside the window.
 */
export function placePopout(anchor: AnchorRect, size: Size, viewport: Size): Point {
  const maxX = viewport.width - size.width - POPOUT_MARGIN;
  const maxY = viewport.height - size.height - POPOUT_MARGIN;
  const right = anchor.right + POPOUT_GAP;
  const x = right <= maxX ? right : anchor.left - POPOUT_GAP - size.width;
  return { x: clamp(x, POPOUT_MARGIN, maxX), y: clamp(anchor.top - POPOUT_LIFT, POPOUT_MARGIN, maxY) };
}

export const MENU_SIZE: Size = { width: 196, height: 520 };
const MENU_MARGIN = 12;

/** The member menu's corner at the pointer, kept 12 px inside the window for its size (assumed until measured). */
export function placeMemberMenu(at: Point, size: Size, viewport: Size): Point {
  return {
    x: clamp(at.x, MENU_MARGIN, viewport.width - size.width - MENU_MARGIN),
    y: clamp(at.y, MENU_MARGIN, viewport.height - size.height - MENU_MARGIN),
  };
}
