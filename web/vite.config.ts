import { loadEnv, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { browserContentPolicy } from './contentPolicy';

// `vite preview` (./run --browser) serves the built front end under the same content policy as the desktop.
const env = loadEnv('production', import.meta.dirname, 'VITE_');
const serviceOrigin = process.env.VITE_SERVICE_ORIGIN ?? env.VITE_SERVICE_ORIGIN;

/**
 * A browser build (one that names its service) also writes `_headers`, the header rules a static host reads:
 * the page's server sends the same content policy (`frame-ancestors` has no effect in a meta element).
 */
const browserHeaders: Plugin = {
  name: 'vesmaro-browser-headers',
  apply: 'build',
  generateBundle() {
    if (!serviceOrigin) return;
    const source = `/*\n  Content-Security-Policy: ${browserContentPolicy(serviceOrigin)}\n  X-Content-Type-Options: nosniff\n`;
    this.emitFile({ type: 'asset', fileName: '_headers', source });
  },
};

export default defineConfig({
  root: import.meta.dirname,
  plugins: [browserHeaders],
  publicDir: 'public',
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { headers: { 'Content-Security-Policy': browserContentPolicy(serviceOrigin), 'X-Content-Type-Options': 'nosniff' } },
  test: {
    environment: 'jsdom',
    // Worker threads start faster than processes: the suite takes about a sixth less time.
    pool: 'threads',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    // Dates are formatted in the machine's zone; tests fix it so they read the same everywhere.
    env: { TZ: 'UTC' },
    exclude: ['node_modules/**', 'dist/**'],
  },
});
