import { defineConfig } from 'vitest/config';

// Desktop end-to-end tests: the real executable under Xvfb, one app at a time.
export default defineConfig({
  test: {
    include: ['desktop/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
