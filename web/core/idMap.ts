// An immutable map from ids to values for store state that can hold thousands of entries (histories per
// channel, unread counts per channel, presence per user). Changing one entry gives a new map that shares all
// but one small bucket with the old one, so an action costs the same whether the map holds ten entries or
// ten thousand; a plain object or Map would be copied whole. Views compare maps by identity, as any state.

const BUCKETS = 64;

function bucketOf(key: string): number {
  // FNV-1a over the key's code units
  let hash = 0x811c9dc5;
  for (let i = 0; i < key.length; i++) {
    hash ^= key.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0) % BUCKETS;
}

const EMPTY_BUCKET: ReadonlyMap<string, unknown> = new Map();

export class IdMap<V> {
  private constructor(
    private readonly buckets: readonly ReadonlyMap<string, V>[],
    readonly size: number,
  ) {}

  static empty<V>(): IdMap<V> {
    return new IdMap<V>(new Array(BUCKETS).fill(EMPTY_BUCKET) as ReadonlyMap<string, V>[], 0);
  }

  static from<V>(entries: Iterable<readonly [string, V]> | Record<string, V>): IdMap<V> {
    const pairs = Symbol.iterator in entries ? (entries as Iterable<readonly [string, V]>) : Object.entries(entries as Record<string, V>);
    const buckets: Map<string, V>[] = Array.from({ length: BUCKETS }, () => new Map());
    for (const [key, value] of pairs) buckets[bucketOf(key)].set(key, value);
    return new IdMap<V>(
      buckets,
      buckets.reduce((n, bucket) => n + bucket.size, 0),
    );
  }

  get(key: string): V | undefined {
    return this.buckets[bucketOf(key)].get(key);
  }

  has(key: string): boolean {
    return this.buckets[bucketOf(key)].has(key);
  }

  /** A map with the entry set; this map itself when the key already holds that very value. */
  set(key: string, value: V): IdMap<V> {
    const index = bucketOf(key);
    const bucket = this.buckets[index];
    if (bucket.has(key) && Object.is(bucket.get(key), value)) return this;
    const next = new Map(bucket);
    next.set(key, value);
    const buckets = this.buckets.slice();
    buckets[index] = next;
    return new IdMap(buckets, this.size + (bucket.has(key) ? 0 : 1));
  }

  /** A map without the entry; this map itself when there is none. */
  delete(key: string): IdMap<V> {
    const index = bucketOf(key);
    const bucket = this.buckets[index];
    if (!bucket.has(key)) return this;
    const next = new Map(bucket);
    next.delete(key);
    const buckets = this.buckets.slice();
    buckets[index] = next;
    return new IdMap(buckets, this.size - 1);
  }

  /** Applies several changes at once: `change` gets a draft to write into; untouched buckets are shared. */
  batch(
    change: (draft: { set(key: string, value: V): void; delete(key: string): void; get(key: string): V | undefined }) => void,
  ): IdMap<V> {
    let buckets: ReadonlyMap<string, V>[] | null = null;
    const copied = new Set<number>();
    let size = this.size;
    const writable = (index: number): Map<string, V> => {
      buckets ??= this.buckets.slice();
      if (!copied.has(index)) {
        buckets[index] = new Map(buckets[index]);
        copied.add(index);
      }
      return buckets[index] as Map<string, V>;
    };
    const current = (index: number) => (buckets ?? this.buckets)[index];
    change({
      get: (key) => current(bucketOf(key)).get(key),
      set: (key, value) => {
        const index = bucketOf(key);
        const bucket = current(index);
        if (bucket.has(key) && Object.is(bucket.get(key), value)) return;
        if (!bucket.has(key)) size += 1;
        writable(index).set(key, value);
      },
      delete: (key) => {
        const index = bucketOf(key);
        if (!current(index).has(key)) return;
        size -= 1;
        writable(index).delete(key);
      },
    });
    return buckets ? new IdMap(buckets, size) : this;
  }

  *entries(): IterableIterator<[string, V]> {
    for (const bucket of this.buckets) yield* bucket.entries();
  }

  *keys(): IterableIterator<string> {
    for (const bucket of this.buckets) yield* bucket.keys();
  }

  *values(): IterableIterator<V> {
    for (const bucket of this.buckets) yield* bucket.values();
  }

  [Symbol.iterator](): IterableIterator<[string, V]> {
    return this.entries();
  }

  /** The entries as a plain object (for tests and logs). */
  toObject(): Record<string, V> {
    return Object.fromEntries(this.entries());
  }
}
