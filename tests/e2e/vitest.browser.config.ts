import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['browser/**/*.e2e.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 180_000,
    fileParallelism: false,
    pool: 'forks',
    // Polls wait for a condition; on a loaded machine a second is not always enough for a page to get there.
    expect: { poll: { timeout: 10_000 } },
  },
});
