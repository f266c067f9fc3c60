import { describe, expect, it } from 'vitest';
import { groupMembers } from '../../core/servers/memberGroups';
import { memberRecord, roleRecord } from '../../core/testing/serverRecords';
import {
  firstRowLimit,
  GROUP_ROW_PX,
  layOutMembers,
  limitForLoaded,
  MEMBER_ROW_PX,
  nextStep,
  raisedRowLimit,
  visibleRows,
} from './memberRows';

const crew = roleRecord('crew', 1, { name: 'Crew', displaySeparately: true });
const people = (count: number) =>
  Array.from({ length: count }, (_, i) =>
    memberRecord(`u${String(i).padStart(4, '0')}`, { roleIds: i % 3 === 0 ? ['crew'] : [], status: i % 4 === 3 ? 'offline' : 'online' }),
  );

describe('member rows', () => {
  it('draws 120 of 300 loaded members first and 80 more each time the end comes near', () => {
    const loaded = 300;
    let limit = firstRowLimit(loaded);
    const seen = [limit];
    while (nextStep(limit, loaded, false, false) === 'draw') {
      limit = raisedRowLimit(limit, loaded);
      seen.push(limit);
    }
    expect(seen).toEqual([120, 200, 280, 300]);
    // Everything drawn: the next page is fetched when the service has one and none is loading.
    expect(nextStep(300, 300, true, false)).toBe('fetch');
    expect(nextStep(300, 300, true, true)).toBeNull();
    expect(nextStep(300, 300, false, false)).toBeNull();
  });

  it('starts when members arrive, shrinks when fewer are loaded, keeps a limit that still fits', () => {
    expect(limitForLoaded(0, 40)).toBe(40);
    expect(limitForLoaded(0, 500)).toBe(120);
    expect(limitForLoaded(200, 150)).toBe(150);
    expect(limitForLoaded(120, 240)).toBe(120);
  });

  it('counts the limit across groups in their order, each title before its members', () => {
    const groups = groupMembers(people(300), [crew]);
    const layout = layOutMembers(groups, 120);
    expect(layout.drawn).toBe(120);
    expect(layout.rows.filter((row) => row.kind === 'member')).toHaveLength(120);
    // Crew comes first and is drawn whole (75 online crew), then the online group is cut short.
    const titles = layout.rows.filter((row) => row.kind === 'group').map((row) => row.key);
    expect(titles).toEqual(['role:crew', 'online']);
    const cut = layout.rows.find((row) => row.kind === 'group' && row.key === 'online');
    expect(cut?.kind === 'group' && cut.group.members.length).toBeGreaterThan(45);
    expect(layout.height).toBe(2 * GROUP_ROW_PX + 120 * MEMBER_ROW_PX);
  });

  it('puts only the rows that meet the visible part (with the overscan) into the document', () => {
    const layout = layOutMembers(groupMembers(people(2000), [crew]), 2000);
    const [start, end] = visibleRows(layout.rows, 20_000, 600, 200);
    expect(end - start).toBeLessThanOrEqual(Math.ceil(1000 / MEMBER_ROW_PX) + 2);
    expect(layout.rows[start].top).toBeLessThanOrEqual(20_000 - 200);
    expect(layout.rows[end - 1].top).toBeLessThan(20_000 + 600 + 200);
    expect(visibleRows(layout.rows, 0, 600, 0)[0]).toBe(0);
    expect(visibleRows([], 0, 600)).toEqual([0, 0]);
  });
});
