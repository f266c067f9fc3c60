import { defineConfig } from 'vitest/config';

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
