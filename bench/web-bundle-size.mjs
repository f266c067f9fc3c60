#!/usr/bin/env node
// Size of the front end as the host embeds it: the main script (the module that
// index.html loads) minified and brotli-compressed, plus every other asset.
// Usage: node bench/web-bundle-size.mjs [--no-build]
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(root, 'web', 'dist');
const BUDGET_KB = 250;

if (!process.argv.includes('--no-build')) {
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], { cwd: join(root, 'web'), stdio: 'inherit' });
}

const brotli = (buf) =>
  brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: buf.length } }).length;
const kb = (n) => (n / 1024).toFixed(1).padStart(8) + ' KB';

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const entry = html.match(/<script[^>]+type="module"[^>]+src="\/?([^"]+)"/)?.[1];
if (!entry) throw new Error('no module script in web/dist/index.html');
const preloaded = [...html.matchAll(/<link[^>]+rel="modulepreload"[^>]+href="\/?([^"]+)"/g)].map((m) => m[1]);

console.log('asset'.padEnd(48), 'raw'.padStart(11), 'gzip'.padStart(11), 'brotli'.padStart(11));
let total = 0;
for (const file of files(dist).sort()) {
  const buf = readFileSync(file);
  const br = brotli(buf);
  total += br;
  const name = relative(dist, file);
  const mark = name === entry ? ' (main)' : preloaded.includes(name) ? ' (preloaded)' : '';
  console.log((name + mark).padEnd(48), kb(buf.length), kb(gzipSync(buf, { level: 9 }).length), kb(br));
}

const startup = [entry, ...preloaded].map((name) => readFileSync(join(dist, name)));
const mainBr = brotli(startup[0]);
const startupBr = startup.reduce((sum, buf) => sum + brotli(buf), 0);
// The library's signalling messages are named "livekit.SignalRequest" and so on; a chunk name or a property
// that merely says livekit does not count.
const voiceInMain = startup.some((buf) => /livekit\.SignalRequest/.test(buf.toString('utf8')));
console.log();
console.log(`main script, brotli:            ${kb(mainBr)}  (budget ${BUDGET_KB} KB)`);
console.log(`main + preloaded chunks, brotli: ${kb(startupBr)}`);
console.log(`all assets, brotli:              ${kb(total)}`);
console.log(`voice library in the start-up scripts: ${voiceInMain ? 'yes' : 'no'}`);
