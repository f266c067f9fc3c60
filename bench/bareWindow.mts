// The floor the desktop app's start-up is compared with: a bare WebKitGTK window (bench/bare_window.c) that
// loads the app's built page from disk with the app's web view settings and injected configuration, and the
// screen watcher that times a window's first frame and its settled screen (bench/first_paint.cpp). Both are
// compiled into <build>/bench here; bench/startup.mts and bench/login-timing.mts use them.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from '../tests/e2e/desktop/launch.ts';

export const buildDir = process.env.VESMARO_BUILD_DIR ?? join(repoRoot, 'build');
export const appBinary = join(buildDir, 'vesmaro');

/** Builds the app when its executable is missing. */
export function ensureAppBuild(): void {
  if (!existsSync(appBinary)) execFileSync(join(repoRoot, 'scripts/build.sh'), { stdio: 'inherit' });
}

/**
 * Whether the app draws without GL compositing here, by the host's own rule (src/lib/app/settings.cpp):
 * VESMARO_HARDWARE_ACCELERATION=on|off decides, then LIBGL_ALWAYS_SOFTWARE, then whether a GPU render node is usable.
 */
export function appCompositesInSoftware(env: NodeJS.ProcessEnv = process.env): boolean {
  const policy = env.VESMARO_HARDWARE_ACCELERATION;
  if (policy === 'on') return false;
  if (policy === 'off') return true;
  const libgl = env.LIBGL_ALWAYS_SOFTWARE;
  if (libgl && libgl !== '0') return true;
  let names: string[] = [];
  try {
    names = readdirSync('/dev/dri');
  } catch {
    return true;
  }
  return !names.some((name) => {
    if (!name.startsWith('renderD')) return false;
    try {
      accessSync(join('/dev/dri', name), constants.R_OK | constants.W_OK);
      return true;
    } catch {
      return false;
    }
  });
}

/** A CMake cache entry of the build, or `fallback`. */
function cacheEntry(name: string, fallback: string): string {
  try {
    const line = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8')
      .split('\n')
      .find((l) => l.startsWith(`${name}:`));
    return line ? line.slice(line.indexOf('=') + 1) : fallback;
  } catch {
    return fallback;
  }
}

/** The configuration the host injects into the page (the same record and form as `bridge::config_script`). */
export function appConfigScript(): string {
  const service = process.env.VESMARO_SERVICE_ORIGIN || cacheEntry('VESMARO_SERVICE_ORIGIN', 'http://127.0.0.1:4000');
  const config = {
    serviceOrigin: service,
    webOrigin: cacheEntry('VESMARO_WEB_ORIGIN', service),
    version: cacheEntry('VESMARO_VERSION', '0.0.0'),
    platform: 'linux',
    bundleType: null,
  };
  return `Object.defineProperty(window,'__VESMARO_CONFIG__',{value:Object.freeze(${JSON.stringify(config)}),writable:false,enumerable:false,configurable:false});`;
}

export interface Floor {
  /** The screen watcher: first_paint <timeout ms> <settle ms> <command...>. */
  firstPaint: string;
  /** The bare window's command line, drawing the app's login screen as the app does. */
  bareCommand: string[];
}

/** Compiles the two helpers and copies the built page with its absolute asset paths made relative (it loads from disk). */
export function prepareFloor(): Floor {
  const out = join(buildDir, 'bench');
  mkdirSync(out, { recursive: true });
  const pkg = (args: string) => execFileSync('pkg-config', args.split(' '), { encoding: 'utf8' }).trim().split(/\s+/);
  const firstPaint = join(out, 'first_paint');
  const bare = join(out, 'bare_window');
  execFileSync('g++', ['-O2', '-std=c++20', '-o', firstPaint, join(repoRoot, 'bench/first_paint.cpp'), ...pkg('--cflags --libs x11')]);
  execFileSync('gcc', ['-O2', '-o', bare, join(repoRoot, 'bench/bare_window.c'), ...pkg('--cflags --libs gtk+-3.0 webkit2gtk-4.1')]);
  const page = join(out, 'page');
  rmSync(page, { recursive: true, force: true });
  cpSync(join(buildDir, 'web-dist'), page, { recursive: true });
  writeFileSync(join(page, 'index.html'), readFileSync(join(page, 'index.html'), 'utf8').replaceAll('"/', '"./'));
  const bareCommand = [bare, `file://${page}/index.html`, '--config', appConfigScript()];
  if (appCompositesInSoftware()) bareCommand.push('--software');
  return { firstPaint, bareCommand };
}

/** The figures first_paint prints, by name. */
export function parseFigures(line: string): Record<string, number> {
  const out: Record<string, number> = {};
  for (const [, key, value] of line.matchAll(/(\w+)=(-?[\d.]+)/g)) out[key] = Number(value);
  return out;
}
