import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { ROUTES } from '../src/routes/index.ts';

/**
 * Every operation of the front end's REST catalogue exists here with the same method and path. The catalogue is
 * read from the front end's sources: each `api.<method>(…)` call with a literal path or a `path` template.
 */
const API_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '../../web/core/api');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return path.endsWith('.ts') && !path.endsWith('.test.ts') ? [path] : [];
  });
}

const CALL = /\bapi\.(get|post|put|patch|delete)\(/g;
const CALL_WITH_PATH = /\bapi\.(get|post|put|patch|delete)\(\s*(?:path)?(['"`])(.*?)\2/gs;

/** A path with every parameter, `:name` or `${…}`, as `*`. */
const shape = (method: string, path: string) =>
  `${method.toUpperCase()} ${path
    .replace(/\$\{[^}]*\}/g, '*')
    .split('/')
    .map((s) => (s.startsWith(':') ? '*' : s))
    .join('/')}`;

interface Operation {
  file: string;
  request: string;
}

function clientOperations(): { operations: Operation[]; unread: string[] } {
  const operations: Operation[] = [];
  const unread: string[] = [];
  for (const file of sourceFiles(API_DIR)) {
    const text = readFileSync(file, 'utf8');
    const name = relative(API_DIR, file);
    const found = [...text.matchAll(CALL_WITH_PATH)].map(([, method, , path]) => ({ file: name, request: shape(method, `/api${path}`) }));
    const calls = [...text.matchAll(CALL)].length;
    if (found.length !== calls) unread.push(`${name}: ${calls - found.length} of ${calls} calls without a readable path`);
    operations.push(...found);
  }
  return { operations, unread };
}

describe('the front end catalogue against the routes', () => {
  const { operations, unread } = clientOperations();
  const served = new Set(ROUTES.map(([method, pattern]) => shape(method, pattern)));

  it('reads every call of the catalogue', () => {
    expect(unread).toEqual([]);
    expect(operations.map((o) => o.request)).toContain('POST /api/auth/login');
  });

  it('serves every operation with the same method and path', () => {
    const missing = operations.filter((o) => !served.has(o.request)).map((o) => `${o.request} (${o.file})`);
    expect(missing).toEqual([]);
  });
});
