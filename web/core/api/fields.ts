// Readers for records in the service's answers and hub payloads. A record that lacks what makes it usable
// (an id, a known kind) is skipped with a console warning under the area's tag; a missing optional field
// takes its default. Nothing here throws on bad input.

export type Fields = Record<string, unknown>;

export function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A non-empty text, else undefined. */
export function idText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export function textOr(value: unknown, fallback = ''): string {
  return typeof value === 'string' ? value : fallback;
}

export function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export function boolOr(value: unknown, fallback = false): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

export function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function numberOr(value: unknown, fallback = 0): number {
  return isCount(value) ? value : fallback;
}

/** The texts of a list; anything but a list is empty, entries that are not texts are left out. */
export function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : [];
}

/** Logs a record that was left out: the area tag, what it was and why. */
export function skipped(area: string, what: string, reason: string): null {
  console.warn(`[${area}] skipped ${what}: ${reason}`);
  return null;
}

/** The record and its id under `key`; null (logged) when it is not a record or has no such id. */
export function recordWithId(raw: unknown, area: string, what: string, key = 'id'): { fields: Fields; id: string } | null {
  if (!isFields(raw)) return skipped(area, what, 'not a record');
  const id = idText(raw[key]);
  if (!id) return skipped(area, what, `no ${key}`);
  return { fields: raw, id };
}

/**
 * Reads a list of records with `read`; entries it refuses are left out (the reader logs why). Anything that
 * is not a list reads as empty and is logged too.
 */
export function readList<T>(value: unknown, read: (raw: unknown) => T | null, area: string, what: string): T[] {
  if (!Array.isArray(value)) {
    skipped(area, `${what} list`, 'not a list');
    return [];
  }
  const out: T[] = [];
  for (const raw of value) {
    const record = read(raw);
    if (record !== null) out.push(record);
  }
  return out;
}
