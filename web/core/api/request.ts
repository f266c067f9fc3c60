import type { AxiosResponse } from 'axios';

// Small helpers shared by the operation modules.

/** An identifier that cannot stand as one path segment: empty, "." or "..". */
export class InvalidPathSegmentError extends Error {
  constructor() {
    super('an identifier of a request path is empty or a dot segment');
    this.name = 'InvalidPathSegmentError';
  }
}

/** What a path segment holds once encoded; "." and ".." (also spelled %2E) would move the path up. */
function segment(id: string): string {
  const encoded = encodeURIComponent(id);
  if (encoded === '' || /^(?:\.|%2e){1,2}$/i.test(encoded)) throw new InvalidPathSegmentError();
  return encoded;
}

/**
 * Builds a path from a template and identifiers. Identifiers are opaque texts
 * from the service; each is encoded as one path segment so that a value such
 * as an invite code typed by a user can never reach another endpoint. An empty,
 * "." or ".." identifier throws `InvalidPathSegmentError` (the client would
 * otherwise send the request to the path above).
 */
export function path(strings: TemplateStringsArray, ...ids: string[]): string {
  return strings.reduce((out, part, i) => out + part + (i < ids.length ? segment(ids[i]) : ''), '');
}

export type QueryValue = string | number | boolean | null | undefined;

/** Drops parameters without a value (absent, null or empty text). */
export function query(values: Record<string, QueryValue>): Record<string, string | number | boolean> {
  const out: Record<string, string | number | boolean> = {};
  for (const [name, value] of Object.entries(values)) {
    if (value === undefined || value === null || value === '') continue;
    out[name] = value;
  }
  return out;
}

/** The request body of an operation whose body is optional: an empty object when none is given. */
export function bodyOrEmpty<T extends object>(body: T | undefined | null): T | Record<string, never> {
  return body ?? {};
}

/** The JSON answer of a call. */
export async function answer<T>(request: Promise<AxiosResponse<T>>): Promise<T> {
  return (await request).data;
}

/** A call whose answer is not read. */
export async function done(request: Promise<AxiosResponse<unknown>>): Promise<void> {
  await request;
}
