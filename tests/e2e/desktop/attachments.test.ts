// An attachment sent from the composer goes through the host's upload command, and saving it opens the
// system save dialog and writes the file where the user chose.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { sel, signIn } from '../scenarios/loginScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver, type DesktopAppDriver } from './appDriver';
import { saveThroughDialog } from './saveDialog';
import { stopDisplay } from './launch';

let service: RunningService;
let app: DesktopAppDriver;
const work = mkdtempSync(join(tmpdir(), 'vesmaro-attachments-e2e-'));

beforeAll(async () => {
  service = await startTestService();
  app = await launchDesktopDriver({ serviceOrigin: service.origin });
  await signIn(app);
  await app.waitFor(sel.workspace, { timeoutMs: 20_000 });
}, 120_000);

afterAll(async () => {
  await app?.close();
  await service?.close();
  stopDisplay();
  rmSync(work, { recursive: true, force: true });
});

describe('attachments in the desktop app', () => {
  it('sends a file through the host and saves it to the chosen path', async () => {
    await app.click('.dock-server[aria-label="Deep Circuit"]');
    await poll('the channel row', () =>
      app.evaluate<boolean | undefined>(`
        const row = [...document.querySelectorAll('.channel-row')].find((r) => r.querySelector('.channel-name')?.textContent === 'off-topic');
        if (!row) return undefined;
        row.click();
        return true;`),
    );
    await app.waitFor('.channel-view .channel-header-name', { text: 'off-topic', timeoutMs: 20_000 });

    // The user picks a file of varied content, large enough to go to the host in several pieces while the host
    // already sends it.
    const length = 9_000_000;
    await app.evaluate(`
      const bytes = new Uint8Array(${length});
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 9)) & 0xff;
      const input = document.querySelector('.composer input[type=file]');
      const files = new DataTransfer();
      files.items.add(new File([bytes], 'tide-log.bin', { type: 'application/octet-stream' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return true;`);
    await app.waitFor('.pending-attachment-name', { text: 'tide-log.bin' });
    await app.click('.composer-send');
    // The message arrives through the hub with its file, which has a save button.
    const FILE_ROW = `[...document.querySelectorAll('.attachment.is-file')].find((a) => a.querySelector('.attachment-name')?.textContent === 'tide-log.bin')`;
    const END = `const scroller = document.querySelector('.timeline-scroller'); scroller.scrollTop = scroller.scrollHeight;`;
    await poll('the sent file', async () => ((await app.evaluate<boolean>(`${END} return !!${FILE_ROW};`)) ? true : undefined), 40_000);
    await app.waitFor('.pending-attachment', { gone: true });

    // Save: the host's dialog opens with the proposed name; the "user" types where the file goes.
    const target = join(work, 'saved-log.bin');
    await app.evaluate(
      `window.__toasts = []; new MutationObserver(() => { for (const t of document.querySelectorAll('.toast')) if (!window.__toasts.includes(t.textContent)) window.__toasts.push(t.textContent); }).observe(document.body, { childList: true, subtree: true }); return true;`,
    );
    // The driver answers null for nothing, so the page says "missing" until the button is there.
    const label = await poll('the save button', async () => {
      const found = await app.evaluate<string>(`
        ${END}
        const button = ${FILE_ROW}?.querySelector('.attachment-save');
        if (!button) return 'missing';
        button.click();
        return button.textContent;`);
      return found === 'missing' ? undefined : found;
    });
    expect(['Save', 'Saving...']).toContain(label);
    await saveThroughDialog(target);
    await poll('the saved file', async () => (existsSync(target) && statSync(target).size === length ? true : undefined), 20_000);
    const saved = readFileSync(target);
    expect(saved.length).toBe(length);
    expect(saved.every((byte, i) => byte === ((i * 7 + (i >> 9)) & 0xff))).toBe(true);
    await poll('the saved notice', async () =>
      (await app.evaluate<string[]>('return window.__toasts;')).some((t) => t.endsWith('File saved')) ? true : undefined,
    );
  });

  it("drops the web view's cached pictures of the session at sign-out", async () => {
    // The newest page of #general holds a seeded screenshot; the web view keeps it in its disk cache.
    await poll('the channel row', () =>
      app.evaluate<boolean | undefined>(`
        const row = [...document.querySelectorAll('.channel-row')].find((r) => r.querySelector('.channel-name')?.textContent === 'general');
        if (!row) return undefined;
        row.click();
        return true;`),
    );
    await poll('a shown attachment picture', () =>
      app.evaluate<boolean | undefined>(`
        const scroller = document.querySelector('.timeline-scroller');
        if (scroller) scroller.scrollTop = scroller.scrollHeight;
        const img = [...document.querySelectorAll('.attachment.is-image img')].find((i) => i.complete && i.naturalWidth > 0);
        return img ? true : undefined;`),
    );
    const cacheDir = join(app.app.dataDir, 'cache');
    const cachedRecords = () => recordFiles(cacheDir).length;
    await poll('cache records on disk', async () => (cachedRecords() > 0 ? true : undefined), 20_000);

    // A toast of the save before may lie over the button: the click goes to the button itself.
    await app.evaluate(`document.querySelector('${sel.signOut}').click(); return true;`);
    await app.waitFor(sel.identifier, { timeoutMs: 20_000 });
    await poll('the disk cache emptied', async () => (cachedRecords() === 0 ? true : undefined), 20_000);
  });
});

/** The files of the web view's disk cache (its record files live in folders named "Records"). */
function recordFiles(dir: string, inRecords = false): string[] {
  if (!existsSync(dir)) return [];
  const out: string[] = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...recordFiles(path, inRecords || entry.name === 'Records'));
    else if (inRecords) out.push(path);
  }
  return out;
}
