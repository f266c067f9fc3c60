// Start-up time and memory of the desktop app beside its floor: a bare WebKitGTK window with the app's web view
// settings (no GL compositing where the app has none) drawing the same login screen from the same built page
// (bench/bareWindow.mts). For each: process start -> first frame with page content, and -> the login form on
// screen (the first frame of what the screen settled on); memory 3 s after the first frame. Alternating runs,
// each in its own D-Bus session and user folders, on the display of the run; then the medians and app / bare.
// Run: bench/startup.sh [runs] (or node_modules/.bin/tsx bench/startup.mts [--runs 5] [--display :N])
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appBinary, buildDir, ensureAppBuild, parseFigures, prepareFloor } from './bareWindow.mts';
import { arg, benchDisplay, stopBenchDisplay } from './launch.mts';
import { median } from './stats.mts';

const runs = Number(arg('runs', process.argv[2] && /^\d+$/.test(process.argv[2]) ? process.argv[2] : '5'));
const SETTLE_MS = 3000;
ensureAppBuild();
const floor = prepareFloor();
const display = await benchDisplay();
const env: Record<string, string> = { ...(process.env as Record<string, string>), DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
delete env.WAYLAND_DISPLAY;

type Who = 'bare' | 'app';
const figures: Record<Who, Record<string, number>[]> = { bare: [], app: [] };
for (let i = 1; i <= runs; i++) {
  for (const who of ['bare', 'app'] as Who[]) {
    const data = mkdtempSync(join(tmpdir(), 'vesmaro-startup-'));
    try {
      const command = who === 'bare' ? floor.bareCommand : [appBinary];
      const line = execFileSync('dbus-run-session', ['--', floor.firstPaint, '20000', String(SETTLE_MS), ...command], {
        env: { ...env, XDG_DATA_HOME: join(data, 'd'), XDG_CACHE_HOME: join(data, 'c'), XDG_CONFIG_HOME: join(data, 'f') },
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
      })
        .split('\n')
        .find((l) => l.includes('paint_ms='))!;
      figures[who].push(parseFigures(line));
      console.log(`run ${i} ${who}: ${line}`);
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  }
}
stopBenchDisplay();

const m = (who: Who, key: string) => median(figures[who].map((f) => f[key]).filter((v) => v >= 0));
const mb = (kb: number) => kb / 1024;
console.log();
console.log(
  `medians over ${runs} runs (process start -> first frame with page content / -> login form on screen; memory ${SETTLE_MS / 1000} s after the first frame)`,
);
console.log(
  `the bare window: ${floor.bareCommand.includes('--software') ? 'no GL compositing (as the app without a GPU)' : 'GL compositing (as the app with a GPU)'}`,
);
console.log(`${''.padEnd(28)}${'bare'.padStart(10)}${'app'.padStart(10)}${'app/bare'.padStart(10)}`);
const timeRow = (label: string, key: string) => {
  const b = m('bare', key);
  const a = m('app', key);
  console.log(`${label.padEnd(28)}${b.toFixed(0).padStart(10)}${a.toFixed(0).padStart(10)}${(a / b).toFixed(2).padStart(10)}`);
};
const memoryRow = (label: string, key: string) => {
  const b = mb(m('bare', key));
  const a = mb(m('app', key));
  console.log(
    `${label.padEnd(28)}${b.toFixed(1).padStart(10)}${a.toFixed(1).padStart(10)}${`${a - b >= 0 ? '+' : ''}${(a - b).toFixed(1)}`.padStart(10)}`,
  );
};
timeRow('window on screen (ms)', 'window_ms');
timeRow('first paint (ms)', 'paint_ms');
timeRow('login form on screen (ms)', 'form_ms');
memoryRow('RSS, all procs (MB)', 'rss_kb');
memoryRow('PSS, all procs (MB)', 'pss_kb');
memoryRow('USS, all procs (MB)', 'uss_kb');
memoryRow('private dirty (MB)', 'dirty_kb');
const stripped = join(buildDir, 'bench', 'vesmaro.stripped');
execFileSync('strip', ['-o', stripped, appBinary]);
console.log(
  `executable: ${statSync(appBinary).size} bytes (${statSync(stripped).size} stripped), embedded front end ${statSync(join(buildDir, 'generated/embedded_assets.bin')).size} bytes compressed`,
);
console.log('goals: first paint and login form on screen within 1.2x of bare, PSS no more than +15 MB');
