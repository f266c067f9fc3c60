import { loadEnv } from 'vite';
import { defineConfig } from 'vitest/config';
import { browserContentPolicy } from './contentPolicy';

// `vite preview` (./run --browser) serves the built front end under the same content policy as the desktop.
const env = loadEnv('production', import.meta.dirname, 'VITE_');
const serviceOrigin = process.env.VITE_SERVICE_ORIGIN ?? env.VITE_SERVICE_ORIGIN;

export default defineConfig({
  root: import.meta.dirname,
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
