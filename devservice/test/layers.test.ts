import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

/**
 * The direction of imports inside src/: routes → domain → core, the hub and the control interface beside the
 * routes, the entry files (index, main, requests) on top. Read from the sources, so a new import that breaks the
 * direction or closes a circle fails here.
 */
const SRC = resolve(dirname(fileURLToPath(import.meta.url)), '../src');

/**
 * Folder → folders its files may import from. `media`, the voice media stand-in, is a server of its own beneath
 * everything: any layer may use it, it uses nothing of the service.
 */
const ALLOWED: Record<string, string[]> = {
  media: ['media'],
  core: ['core', 'media'],
  domain: ['core', 'domain', 'media'],
  hub: ['core', 'domain', 'hub', 'media'],
  routes: ['core', 'domain', 'routes', 'media'],
  control: ['core', 'domain', 'control', 'media'],
};
/** The entry files wire the layers together and may import anything. */
const ENTRY_FILES = new Set(['index.ts', 'main.ts', 'requests.ts']);
/** The table of tables gathers every routes file. */
const ROUTE_TABLE = 'routes/index.ts';

interface Import {
  target: string;
  typeOnly: boolean;
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return path.endsWith('.ts') ? [path] : [];
  });
}

const IMPORT = /^\s*(?:import|export)\s+(type\s+)?(?:([^'";]*?)\s+from\s+)?['"]([^'"]+)['"]/gm;

/** Relative imports of a file, as paths below src/, with whether only types are taken. */
function importsOf(file: string): Import[] {
  const text = readFileSync(file, 'utf8');
  const out: Import[] = [];
  for (const [, typeKeyword, clause, spec] of text.matchAll(IMPORT)) {
    if (!spec.startsWith('.')) continue;
    const names = clause?.match(/^\{([\s\S]*)\}$/)?.[1].split(',').map((n) => n.trim()).filter(Boolean);
    const typeOnly = !!typeKeyword || (!!names && names.length > 0 && names.every((n) => n.startsWith('type ')));
    out.push({ target: relative(SRC, resolve(dirname(file), spec)), typeOnly });
  }
  return out;
}

const files = sourceFiles(SRC).map((f) => relative(SRC, f));
const graph = new Map(files.map((f) => [f, importsOf(join(SRC, f))]));
const folderOf = (path: string) => (path.includes('/') ? path.split('/')[0] : null);

describe('layers of the service', () => {
  it('finds the sources and their imports', () => {
    expect(files).toContain('domain/events.ts');
    expect(graph.get('routes/index.ts')!.map((i) => i.target)).toContain('routes/servers.ts');
  });

  it('imports run routes → domain → core, with no imports between routes files', () => {
    const wrong: string[] = [];
    for (const [file, imports] of graph) {
      const folder = folderOf(file);
      if (folder === null) {
        if (!ENTRY_FILES.has(file)) wrong.push(`${file}: a file at the top of src/ that is not an entry file`);
        continue;
      }
      const allowed = ALLOWED[folder];
      if (!allowed) {
        wrong.push(`${file}: src/${folder} has no layer rule in this test`);
        continue;
      }
      for (const { target } of imports) {
        const to = folderOf(target);
        if (to === null || !allowed.includes(to)) wrong.push(`${file} imports ${target}`);
        else if (folder === 'routes' && to === 'routes' && file !== ROUTE_TABLE) wrong.push(`${file} imports another routes file, ${target}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it('has no circles of value imports', () => {
    const circles: string[] = [];
    const state = new Map<string, 'open' | 'done'>();
    const visit = (file: string, path: string[]) => {
      if (state.get(file) === 'done') return;
      if (state.get(file) === 'open') {
        circles.push([...path.slice(path.indexOf(file)), file].join(' → '));
        return;
      }
      state.set(file, 'open');
      for (const { target, typeOnly } of graph.get(file) ?? []) if (!typeOnly) visit(target, [...path, file]);
      state.set(file, 'done');
    };
    for (const file of files) visit(file, []);
    expect(circles).toEqual([]);
  });
});
