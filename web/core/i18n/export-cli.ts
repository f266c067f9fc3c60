// Writes both dictionaries as JSON for translation review.
// Usage: tsx core/i18n/export-cli.ts [target]
//   target ending in ".json": one file { "en": {...}, "tr": {...} }
//   any other target (default <repo>/test-output/i18n/): a directory with en.json and tr.json
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import en from './locales/en/index';
import tr from './locales/tr/index';
import { renderDictionary } from './exportDictionary';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const arg = process.argv[2];
const target = arg ? resolve(process.env.INIT_CWD ?? process.cwd(), arg) : resolve(repoRoot, 'test-output/i18n');
const dictionaries = { en: renderDictionary(en), tr: renderDictionary(tr) };
const json = (value: unknown) => `${JSON.stringify(value, null, 2)}\n`;

if (target.endsWith('.json')) {
  mkdirSync(dirname(target), { recursive: true });
  writeFileSync(target, json(dictionaries));
  console.log(`[i18n] wrote ${target}`);
} else {
  mkdirSync(target, { recursive: true });
  for (const [locale, texts] of Object.entries(dictionaries)) {
    const file = resolve(target, `${locale}.json`);
    writeFileSync(file, json(texts));
    console.log(`[i18n] wrote ${file} (${Object.keys(texts).length} keys)`);
  }
}
