import type { AxiosResponse } from 'axios';

// Small helpers shared by the operation modules.

/**
 * Builds a path from a template and identifiers. Identifiers are opaque texts
 * from the service; each is encoded as one path segment so that a value such
 * as an invite code typed by a user can never reach another endpoint.
 */
export function path(strings: TemplateStringsArray, ...ids: string[]): string {
  return strings.reduce((out, part, i) => out + part + (i < ids.length ? encodeURIComponent(ids[i]) : ''), '');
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
