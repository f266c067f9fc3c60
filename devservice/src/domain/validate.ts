import { badRequest } from '../core/errors.ts';

export type Body = Record<string, unknown>;

/** The JSON body as an object; a missing body counts as an empty object. */
export function objectBody(body: unknown, code = 'request.invalid'): Body {
  if (body === undefined || body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw badRequest(code, 'The request body must be a JSON object.');
  return body as Body;
}

export function optionalString(body: Body, key: string, code = 'request.invalid', max = 4000): string | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string') throw badRequest(code, `"${key}" must be text.`);
  if (v.length > max) throw badRequest(code, `"${key}" is too long.`, { max });
  return v;
}

export function requiredString(body: Body, key: string, code = 'request.invalid', max = 4000): string {
  const v = optionalString(body, key, code, max);
  if (v === undefined) throw badRequest(code, `"${key}" is required.`);
  return v;
}

/** A trimmed, non-empty `name` of at most `max` characters. */
export function readName(body: Body, code: string, max = 100): string {
  const name = (optionalString(body, 'name', code, 1000) ?? '').trim();
  if (!name) throw badRequest(code, 'The name cannot be empty.');
  if (name.length > max) throw badRequest(code, 'The name is too long.', { max });
  return name;
}

export function optionalBoolean(body: Body, key: string, code = 'request.invalid'): boolean | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'boolean') throw badRequest(code, `"${key}" must be true or false.`);
  return v;
}

export function optionalNumber(body: Body, key: string, code = 'request.invalid'): number | undefined {
  const v = body[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'number' || !Number.isFinite(v)) throw badRequest(code, `"${key}" must be a number.`);
  return v;
}

export function stringList(body: Body, key: string, code = 'request.invalid', required = true): string[] {
  const v = body[key];
  if (v === undefined || v === null) {
    if (required) throw badRequest(code, `"${key}" is required.`);
    return [];
  }
  if (!Array.isArray(v) || v.some((x) => typeof x !== 'string')) throw badRequest(code, `"${key}" must be a list of texts.`);
  return v as string[];
}

export function intQuery(query: URLSearchParams, key: string, fallback: number, min: number, max: number): number {
  const raw = query.get(key);
  if (raw === null || raw === '') return fallback;
  const n = Number(raw);
  if (!Number.isInteger(n)) throw badRequest('request.invalid', `"${key}" must be a whole number.`);
  return Math.min(max, Math.max(min, n));
}
