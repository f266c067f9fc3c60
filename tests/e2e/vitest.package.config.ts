import { defineConfig } from 'vitest/config';

// The Debian package made by scripts/package-deb.sh (scripts/run-suites.sh package builds it first).
export default defineConfig({
  test: {
    include: ['package/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
