// @vitest-environment node
// Every text a person reads comes from the dictionary. A Turkish letter in a string, a template or JSX text of
// the views, the desktop glue or the voice code is a text written into the code: it would greet a person who
// uses the English interface in Turkish. Tests, test helpers (testing/ folders) and console or failure logs
// are left out.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const WEB = join(__dirname, '..', '..');
const CHECKED = ['ui', 'desktop', 'voice'];
const TURKISH = /[ğüşıöçĞÜŞİÖÇ]/;
const LOG_CALLS = new Set(['warnFailure']);

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'testing' || entry.name === 'node_modules' ? [] : sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts') ? [path] : [];
  });
}

function isLogCall(node: ts.Node): boolean {
  if (!ts.isCallExpression(node)) return false;
  const callee = node.expression;
  if (ts.isPropertyAccessExpression(callee) && ts.isIdentifier(callee.expression)) return callee.expression.text === 'console';
  return ts.isIdentifier(callee) && LOG_CALLS.has(callee.text);
}

function isText(node: ts.Node): node is ts.LiteralLikeNode {
  return (
    ts.isStringLiteral(node) ||
    ts.isNoSubstitutionTemplateLiteral(node) ||
    ts.isTemplateHead(node) ||
    ts.isTemplateMiddle(node) ||
    ts.isTemplateTail(node) ||
    ts.isJsxText(node)
  );
}

/** "file:line: text" for each Turkish text of one source outside a log call. */
function turkishTexts(fileName: string, code: string): string[] {
  const kind = fileName.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const file = ts.createSourceFile(fileName, code, ts.ScriptTarget.Latest, true, kind);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if (isLogCall(node)) return;
    if (isText(node) && TURKISH.test(node.text)) {
      const line = file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1;
      found.push(`${fileName}:${line}: ${node.text.trim()}`);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

describe('visible texts come from the dictionary', () => {
  it('finds Turkish strings, templates and JSX text, but not comments or logs', () => {
    const code = [
      '// Çıkış yap, a comment',
      "const a = 'Küçült';",
      // eslint-disable-next-line no-template-curly-in-string -- source text with a template in it
      'const b = `${n} dosya; başına ${m} MB`;',
      'const c = <button title="Büyüt">Çıkış yap</button>;',
      "console.warn('[voice] başlatılamadı', error);",
      "warnFailure('[app] çıkış olmadı', error);",
      "const d = t('app.profileCard.signOut');",
    ].join('\n');
    expect(turkishTexts('sample.tsx', code)).toEqual([
      'sample.tsx:2: Küçült',
      'sample.tsx:3: dosya; başına',
      'sample.tsx:4: Büyüt',
      'sample.tsx:4: Çıkış yap',
    ]);
  });

  it.each(CHECKED)('web/%s holds no Turkish text outside the dictionary', (dir) => {
    const found = sources(join(WEB, dir)).flatMap((path) => turkishTexts(relative(WEB, path), readFileSync(path, 'utf8')));
    expect(found).toEqual([]);
  });
});
