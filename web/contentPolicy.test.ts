// @vitest-environment node
// The browser build's policy and the desktop host's (src/lib/policy) are written twice, in two languages:
// this builds the host's from its source and compares the two, directive by directive, for the same service.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { browserContentPolicy } from './contentPolicy';

const root = path.resolve(import.meta.dirname, '..');
let dir = '';
let printer = '';

beforeAll(() => {
  dir = mkdtempSync(path.join(tmpdir(), 'vesmaro-policy-'));
  printer = path.join(dir, 'print_policy');
  const sodium = execFileSync('pkg-config', ['--cflags', '--libs', 'libsodium'], { encoding: 'utf8' }).trim().split(/\s+/);
  const sources = ['tests/host/policy/print_policy.cpp', 'src/lib/policy/policy.cpp'].map((p) => path.join(root, p));
  execFileSync('c++', ['-std=c++20', '-I', path.join(root, 'src'), ...sources, ...sodium, '-o', printer], { stdio: 'pipe' });
}, 120_000);

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const hostPolicy = (origin: string, mode: 'production' | 'development') =>
  execFileSync(printer, [origin, mode], { encoding: 'utf8' }).trim();

/** Directive name → its sources, as a sorted list (the order of sources means nothing). */
function directives(policy: string): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  for (const part of policy.split(';')) {
    const [name, ...sources] = part.trim().split(/\s+/);
    expect(out[name], `directive ${name} given twice`).toBeUndefined();
    out[name] = sources.sort();
  }
  return out;
}

// Sources only the desktop has: its asset and bridge schemes, and eval for the development server's modules
// (a browser build is bundled and needs none).
const HOST_ONLY = new Set(['asset:', 'ipc:', "'unsafe-eval'"]);
const withoutHostOnly = (policy: Record<string, string[]>) =>
  Object.fromEntries(Object.entries(policy).map(([name, sources]) => [name, sources.filter((s) => !HOST_ONLY.has(s))]));

describe('the browser policy agrees with the desktop host policy', () => {
  // A browser build against a loopback service is a development set-up, whose media stand-in and storage
  // answer on other loopback ports: it matches the host's development policy; any other service, the
  // production one.
  const cases: { origin: string; host: 'production' | 'development' }[] = [
    { origin: 'https://chat.example.com', host: 'production' },
    { origin: 'https://chat.example.com:8443', host: 'production' },
    { origin: 'http://chat.example.com', host: 'production' },
    { origin: 'HTTPS://Chat.Example.COM/some/path?x=1', host: 'production' },
    { origin: 'https://10.1.2.3', host: 'production' },
    { origin: 'http://127.0.0.1.evil.example', host: 'production' },
    { origin: 'http://localhost.evil.example:4000', host: 'production' },
    { origin: 'http://127.0.0.1:4000', host: 'development' },
    { origin: 'https://127.0.0.1:4000', host: 'development' },
    { origin: 'http://localhost:4000', host: 'development' },
    { origin: 'http://chat.localhost:4000', host: 'development' },
    { origin: 'http://[::1]:8080', host: 'development' },
    // Not an origin: neither names a service, and nothing can inject a directive.
    { origin: '', host: 'production' },
    { origin: 'chat.example.com', host: 'production' },
    { origin: 'https://', host: 'production' },
    { origin: 'https://a.example; script-src *', host: 'production' },
    { origin: 'https://a b.example', host: 'production' },
    { origin: 'https://user@chat.example.com', host: 'production' },
  ];

  it.each(cases)('service $origin (host: $host)', ({ origin, host }) => {
    const browser = directives(browserContentPolicy(origin || undefined));
    expect(browser).toEqual(withoutHostOnly(directives(hostPolicy(origin, host))));
    // The directives that keep the page to itself hold on both sides.
    for (const [name, sources] of Object.entries({
      'object-src': ["'none'"],
      'frame-ancestors': ["'none'"],
      'base-uri': ["'self'"],
      'form-action': ["'self'"],
      'script-src': ["'self'", "'wasm-unsafe-eval'"],
    }))
      expect(browser[name], name).toEqual(sources);
  });
});
