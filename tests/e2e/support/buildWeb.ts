import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { webDir, webDist } from './paths';

const SOURCES = ['core', 'widgets', 'ui', 'desktop', 'voice', 'public', 'main.tsx', 'index.html', 'vite.config.ts', 'package.json'];

function newestMtime(path: string): number {
  let info;
  try {
    info = statSync(path);
  } catch {
    return 0;
  }
  if (!info.isDirectory()) return info.mtimeMs;
  let newest = 0;
  for (const name of readdirSync(path)) {
    if (name === 'node_modules' || name === 'dist') continue;
    newest = Math.max(newest, newestMtime(join(path, name)));
  }
  return newest;
}

/** The time of the newest front-end source (ms since the epoch). */
export function webSourcesNewest(): number {
  return Math.max(...SOURCES.map((name) => newestMtime(join(webDir, name))));
}

/** Builds web/dist when it is missing or older than any front-end source. */
export function ensureWebBuild(): void {
  const built = newestMtime(join(webDist, 'index.html'));
  if (built > 0 && built >= webSourcesNewest()) return;
  // A test runner sets NODE_ENV to "test", which would make a development build of React.
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], {
    cwd: webDir,
    stdio: 'inherit',
    env: { ...process.env, NODE_ENV: 'production' },
  });
}
