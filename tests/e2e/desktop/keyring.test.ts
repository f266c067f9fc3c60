import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import en from '../../../web/core/i18n/locales/en/index';
import { poll, type AppDriver } from '../scenarios/driver';
import { sel, signIn } from '../scenarios/loginScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver } from './appDriver';
import { repoRoot, stopDisplay } from './launch';

// The refresh token in the system keyring: the app runs on a private session bus, with an unlocked
// gnome-keyring-daemon whose keyring survives restarts, or with no Secret Service at all.

const wrapper = join(repoRoot, 'tests/e2e/desktop/keyring/app-on-private-bus.sh');
const saved = { ...process.env };
let service: RunningService;

function withKeyring(on: boolean) {
  process.env.VESMARO_E2E_REAL_APP = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
  process.env.VESMARO_APP_BINARY = wrapper;
  process.env.VESMARO_E2E_KEYRING = on ? '1' : '0';
}

const keyringItem = (app: AppDriver) =>
  app.evaluate<{ ok: boolean; value: unknown }>(
    `return window.__VESMARO_BRIDGE__.invoke('secret_get').then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));`,
  );
const localRefreshToken = (app: AppDriver) => app.evaluate<string | null>(`return localStorage.getItem('refreshToken');`);

beforeAll(async () => {
  service = await startTestService();
});

afterEach(() => {
  for (const key of ['VESMARO_APP_BINARY', 'VESMARO_E2E_REAL_APP', 'VESMARO_E2E_KEYRING']) {
    if (saved[key] === undefined) delete process.env[key];
    else process.env[key] = saved[key];
  }
});

afterAll(async () => {
  await service?.close();
  stopDisplay();
});

describe('the refresh token in the desktop app', () => {
  it('lives in the keyring: survives a restart, is used from there, and leaves with sign-out', async () => {
    withKeyring(true);
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signIn(app);
      await app.waitFor(sel.workspace);
      const first = await poll('the token in the keyring', async () => {
        const item = await keyringItem(app);
        return item.ok && typeof item.value === 'string' ? item.value : undefined;
      });
      expect(await localRefreshToken(app)).toBeNull();

      await app.restart();
      await app.waitFor(sel.workspace);
      expect(await localRefreshToken(app)).toBeNull();

      // An expired access token makes the next start refresh with the token from the keyring; a wrong
      // one would end the session and show the login screen. The document being replaced sends nothing
      // more: seeing the expired token it would spend the refresh token itself, and the reload would cut
      // off its answer.
      await app.evaluate(
        `XMLHttpRequest.prototype.send = function () {};
         window.fetch = () => new Promise(() => {});
         localStorage.setItem('accessToken', 'e30.' + btoa('{"exp":1}') + '.x');
         return null;`,
      );
      await app.goto('/');
      await app.waitFor(sel.workspace);
      const rotated = await poll('the rotated token in the keyring', async () => {
        const item = await keyringItem(app);
        return item.ok && typeof item.value === 'string' && item.value !== first ? item.value : undefined;
      });
      expect(rotated).not.toBe(first);
      expect(await app.evaluate<boolean>(`return !!document.querySelector('${sel.identifier}');`)).toBe(false);
      expect(await localRefreshToken(app)).toBeNull();

      await app.click(sel.signOut);
      await app.waitFor(sel.identifier);
      await poll('the keyring item to be gone', async () => ((await keyringItem(app)).value === null ? true : undefined));
      expect(await localRefreshToken(app)).toBeNull();
    } finally {
      await app.close();
    }
  });

  it('without a Secret Service still signs in and says that sessions cannot be remembered', async () => {
    withKeyring(false);
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signIn(app);
      await app.waitFor(sel.workspace);
      await app.waitFor('.toast-message', { text: en['app.keyring.unavailable'] as string });
      expect(await localRefreshToken(app)).toBeNull();
      expect(await keyringItem(app)).toEqual({ ok: false, value: 'Sistem anahtarlığına ulaşılamadı.' });
    } finally {
      await app.close();
    }
  });
});
