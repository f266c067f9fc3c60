// Push-to-talk in the real desktop app under Xvfb: choosing the mode in the Voice & video tab registers the
// shortcut with the host, xdotool's key down and up of it (also with Caps Lock on) key and release the voice
// engine's push-to-talk input, and a shortcut another X client holds gives the registration error. Prints the
// time from a key press to the page seeing it held, over 50 presses.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signIn } from '../scenarios/loginScenarios';
import { ws } from '../scenarios/workspaceScenarios';
import { launchDesktopDriver, type DesktopAppDriver } from './appDriver';
import { appEnvironment } from './launch';
import { useDesktopRig } from './rig';

const rig = useDesktopRig();
let app: DesktopAppDriver;
let env: Record<string, string>;

const xdotool = (...args: string[]) => expect(spawnSync('xdotool', args, { env }).status).toBe(0);

/** The page records when the held mark changes (page clock, which is the machine's). */
const WATCH_HELD = `
  window.__e2eHeld = [];
  const mark = document.querySelector('.ptt-held');
  new MutationObserver(() => window.__e2eHeld.push({ held: mark.dataset.held === 'true', at: Date.now() }))
    .observe(mark, { attributes: true, attributeFilter: ['data-held'] });
  return true;`;

async function heldChanges(count: number): Promise<{ held: boolean; at: number }[]> {
  const deadline = Date.now() + 10_000;
  for (;;) {
    const changes = await app.evaluate<{ held: boolean; at: number }[]>('return window.__e2eHeld');
    if (changes.length >= count) return changes;
    if (Date.now() > deadline) throw new Error(`held changes: ${JSON.stringify(changes)}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

/** A client of the X server that grabs Alt+Shift+K on the root window, as another program's shortcut would. */
function grabInAnotherClient(): ChildProcess {
  const script = `
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(b'k'))
x.XGrabKey(d, code, 8 | 1, x.XDefaultRootWindow(d), 1, 1, 1)
x.XSync(d, 0)
print('grabbed', flush=True)
sys.stdin.read()
`;
  return spawn('python3', ['-c', script], { env, stdio: ['pipe', 'pipe', 'inherit'] });
}

beforeAll(async () => {
  app = await launchDesktopDriver({ serviceOrigin: rig.service.origin });
  env = appEnvironment(app.app);
  await signIn(app);
  await app.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
}, 120_000);

afterAll(async () => {
  await app?.close();
});

describe('push-to-talk in the desktop app', () => {
  it('registers the shortcut, and its presses key the engine input (also with Caps Lock on)', async () => {
    await app.click('.profile-card-controls button', 'Ayarlar');
    await app.click('.audio-mode-buttons button', 'Push to talk');
    await app.waitFor('.ptt-settings .settings-hint[role="status"]', {
      text: 'The shortcut is registered in the desktop app.',
      timeoutMs: 15_000,
    });
    expect(await app.evaluate('return (' + 'function(){' + WATCH_HELD + '})()')).toBe(true);

    const latencies: number[] = [];
    for (let press = 0; press < 50; press++) {
      const before = (await heldChanges(0)).length;
      const sent = Date.now();
      xdotool('keydown', '--delay', '0', 'alt+shift+v');
      const down = (await heldChanges(before + 1))[before];
      expect(down.held).toBe(true);
      latencies.push(down.at - sent);
      xdotool('keyup', '--delay', '0', 'alt+shift+v');
      expect((await heldChanges(before + 2))[before + 1].held).toBe(false);
    }
    // What starting xdotool itself costs before it sends anything, to tell it apart from the app's part.
    const starts: number[] = [];
    for (let run = 0; run < 20; run++) {
      const started = Date.now();
      xdotool('getmouselocation');
      starts.push(Date.now() - started);
    }
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    console.log(
      `[push-to-talk] key press → held in the page: median ${median(latencies)} ms (max ${Math.max(...latencies)} ms) over 50 presses, ` +
        `of which starting xdotool ≈ ${median(starts)} ms; goal ≤ 30 ms`,
    );

    // Caps Lock on: the grab still sees the shortcut.
    xdotool('key', 'Caps_Lock');
    try {
      const before = (await heldChanges(0)).length;
      xdotool('keydown', '--delay', '0', 'alt+shift+v');
      expect((await heldChanges(before + 1))[before].held).toBe(true);
      xdotool('keyup', '--delay', '0', 'alt+shift+v');
      expect((await heldChanges(before + 2))[before + 1].held).toBe(false);
    } finally {
      xdotool('key', 'Caps_Lock');
    }

    // Open mic releases the grab: the keys go to other programs again, and nothing is held.
    await app.click('.audio-mode-buttons button', 'Open mic');
    await app.waitFor('.ptt-settings', { gone: true });
  }, 120_000);

  it('a shortcut another program holds gives the registration error', async () => {
    const grabber = grabInAnotherClient();
    try {
      await new Promise<void>((resolve, reject) => {
        grabber.stdout?.once('data', () => resolve());
        grabber.once('exit', (code) => reject(new Error(`the grabbing client ended (${code})`)));
      });
      // The stored shortcut, as a capture would store it; the page applies it on its next start.
      await app.evaluate(`
        const item = JSON.parse(localStorage.getItem('vesmaro-settings'));
        item.state.pushToTalkShortcut = 'Alt+Shift+K';
        item.state.voiceActivationMode = 'push-to-talk';
        localStorage.setItem('vesmaro-settings', JSON.stringify(item));
        location.reload();
        return true;`);
      await app.waitFor(ws.activeChannel, { timeoutMs: 30_000 });
      await app.click('.profile-card-controls button', 'Ayarlar');
      await app.waitFor('.ptt-settings .settings-hint.is-error', {
        text: 'The shortcut could not be registered. Another app may already be using it.',
        timeoutMs: 15_000,
      });
      await app.waitFor('.ptt-capture', { text: 'Alt + Shift + K' });
    } finally {
      grabber.stdin?.end();
      grabber.kill();
    }
  }, 120_000);
});
