// The member column's rows: group titles and members, cut at the row limit, with their heights so the list
// draws only the rows in view; and the rules by which the row limit grows.
import type { MemberGroup } from '../../core/servers/memberGroups';
import type { Member } from '../../core/servers/records';

export const GROUP_ROW_PX = 34;
export const MEMBER_ROW_PX = 44;
/** Members drawn at first, and at most when another server is shown. */
export const FIRST_ROW_LIMIT = 120;
/** Members added each time the end comes near. */
export const ROW_LIMIT_STEP = 80;
/** The list asks for more when this little is left below the visible part, in pixels. */
export const MORE_BELOW_PX = 240;
/** A column not taller than its visible height plus this asks for more at once. */
export const FILL_SLACK_PX = 48;

export type MemberListRow =
  { kind: 'group'; key: string; group: MemberGroup; top: number } | { kind: 'member'; key: string; member: Member; top: number };

export interface MemberListLayout {
  rows: MemberListRow[];
  /** Height of all rows together. */
  height: number;
  /** Members drawn (at most the limit). */
  drawn: number;
}

/** The rows of the groups in order, members counted across groups up to `limit`; empty cut groups are left out. */
export function layOutMembers(groups: readonly MemberGroup[], limit: number): MemberListLayout {
  const rows: MemberListRow[] = [];
  let top = 0;
  let drawn = 0;
  for (const group of groups) {
    if (drawn >= limit) break;
    rows.push({ kind: 'group', key: group.key, group, top });
    top += GROUP_ROW_PX;
    for (const member of group.members) {
      if (drawn >= limit) break;
      rows.push({ kind: 'member', key: `${group.key}/${member.userId}`, member, top });
      top += MEMBER_ROW_PX;
      drawn += 1;
    }
  }
  return { rows, height: top, drawn };
}

/**
 * The rows that meet the visible part (plus `overscan` pixels above and below), as [start, end) indices.
 * Rows are in top order, so the first one is found by halving.
 */
export function visibleRows(rows: readonly MemberListRow[], scrollTop: number, viewHeight: number, overscan = 200): [number, number] {
  const from = scrollTop - overscan;
  const to = scrollTop + viewHeight + overscan;
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    const row = rows[middle];
    const bottom = row.top + (row.kind === 'group' ? GROUP_ROW_PX : MEMBER_ROW_PX);
    if (bottom <= from) low = middle + 1;
    else high = middle;
  }
  let end = low;
  while (end < rows.length && rows[end].top < to) end += 1;
  return [low, end];
}

/** The limit when another server is shown. */
export const firstRowLimit = (loaded: number) => Math.min(FIRST_ROW_LIMIT, loaded);

/** The limit after the number of loaded members changed: set when it was 0, shrunk when fewer are loaded. */
export function limitForLoaded(limit: number, loaded: number): number {
  if (limit === 0) return firstRowLimit(loaded);
  return Math.min(limit, loaded);
}

/** The limit after drawing more. */
export const raisedRowLimit = (limit: number, loaded: number) => Math.min(limit + ROW_LIMIT_STEP, loaded);

/** What reaching the end does: draw loaded members, else fetch the next page, else nothing. */
export function nextStep(limit: number, loaded: number, hasMorePages: boolean, loading: boolean): 'draw' | 'fetch' | null {
  if (limit < loaded) return 'draw';
  return hasMorePages && !loading ? 'fetch' : null;
}
