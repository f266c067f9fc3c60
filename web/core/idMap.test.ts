import { describe, expect, it } from 'vitest';
import { IdMap } from './idMap';

describe('IdMap', () => {
  it('changes one entry without touching the old map, and keeps its identity when nothing changes', () => {
    const value = { n: 1 };
    const before = IdMap.from(Array.from({ length: 2000 }, (_, i) => [`id-${i}`, i === 7 ? value : { n: i }] as const));
    const after = before.set('id-5', { n: 55 }).delete('id-9').set('new', { n: -1 });

    expect([before.size, after.size]).toEqual([2000, 2000]);
    expect(before.get('id-5')).toEqual({ n: 5 });
    expect(after.get('id-5')).toEqual({ n: 55 });
    expect([before.has('id-9'), after.has('id-9'), after.has('new')]).toEqual([true, false, true]);
    expect(after.get('id-7')).toBe(value);
    expect(before.set('id-7', value)).toBe(before);
    expect(before.delete('absent')).toBe(before);
    expect(before.batch(() => {})).toBe(before);
  });

  it('applies a batch of changes and lists every entry once', () => {
    const map = IdMap.from({ a: 1, b: 2 }).batch((draft) => {
      draft.set('c', 3);
      draft.delete('a');
      draft.set('b', (draft.get('b') ?? 0) + 10);
    });
    expect(map.toObject()).toEqual({ b: 12, c: 3 });
    expect(map.size).toBe(2);
    expect([...map.keys()].sort()).toEqual(['b', 'c']);
  });
});
