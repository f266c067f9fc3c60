// The app's save dialog (GTK's file chooser, a second window of the app) answered as a person would: once it
// is up, the proposed name is selected, the target path typed over it and Return pressed.
import { execFileSync } from 'node:child_process';
import { poll } from '../scenarios/driver';
import { ensureDisplay } from './launch';

/** Waits for the save dialog and saves at `target`. */
export async function saveThroughDialog(target: string): Promise<void> {
  const env = { ...process.env, DISPLAY: await ensureDisplay() };
  await poll(
    'the save dialog',
    async () => {
      try {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'vesmaro'], { env, encoding: 'utf8' })
          .trim()
          .split('\n');
        return ids.length >= 2 ? ids : undefined;
      } catch {
        return undefined;
      }
    },
    15_000,
  );
  // The chooser maps before its name field takes keys; nothing tells when it does.
  await new Promise((resolve) => setTimeout(resolve, 500));
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], { env });
  execFileSync('xdotool', ['type', '--delay', '5', target], { env });
  execFileSync('xdotool', ['key', 'Return'], { env });
}
