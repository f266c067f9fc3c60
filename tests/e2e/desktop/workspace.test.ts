import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signIn } from '../scenarios/loginScenarios';
import { dockEntries, expectDemoWorkspace, treeRows, ws } from '../scenarios/workspaceScenarios';
import { startTestService, type RunningService } from '../support/service';
import { launchDesktopDriver } from './appDriver';
import { appEnvironment, repoRoot, stopDisplay } from './launch';

// The workspace in the real desktop app: the dock and the channel tree after sign-in, the social center behind
// the home button, and an invite link of the app's scheme handed to the running app by a second launch.

const binary = process.env.VESMARO_APP_BINARY ?? join(repoRoot, 'build', 'vesmaro');
let service: RunningService;

beforeAll(async () => {
  service = await startTestService();
});

afterAll(async () => {
  await service?.close();
  stopDisplay();
});

describe('the workspace in the desktop app', () => {
  it('signs in and shows the dock and the channel tree', async () => {
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signIn(app);
      await expectDemoWorkspace(app);
      // The home button opens the social center with the conversations of the demo user.
      await app.click('.dock-home');
      await app.waitFor('.social-panel-head h2', { text: 'Friends and groups', timeoutMs: 20_000 });
      await app.waitFor('.social-inbox-row[aria-current="true"]');
      await app.waitFor('.conversation-title');
    } finally {
      await app.close();
    }
  });

  it('proposes the server of a vesmaro://invite link handed to the running app, and joins it by Join', async () => {
    const app = await launchDesktopDriver({ serviceOrigin: service.origin });
    try {
      await signIn(app, 'mert');
      await app.waitFor(ws.activeChannel, { timeoutMs: 20_000 });
      expect((await dockEntries(app)).map((entry) => entry.name)).not.toContain('Night Owls');
      expect((await treeRows(app)).length).toBeGreaterThan(2);

      const second = spawnSync(binary, ['vesmaro://invite/nightowls'], { env: appEnvironment(app.app), timeout: 20_000, encoding: 'utf8' });
      expect(second.status).toBe(0);

      // A link joins nothing by itself: the server is shown with a Join.
      await app.waitFor('.invite-proposal-dialog', { timeoutMs: 20_000 });
      expect(await app.text('.invite-proposal-dialog .dialog-title')).toBe('Join Night Owls?');
      expect(await fetch(`${service.origin}/__control/requests?path=/api/invites/nightowls/join`).then((r) => r.json())).toEqual([]);
      expect((await dockEntries(app)).map((entry) => entry.name)).not.toContain('Night Owls');
      await app.click('.invite-proposal-join');

      await app.waitFor(ws.serverName, { text: 'Night Owls', timeoutMs: 20_000 });
      await app.waitFor(ws.activeChannel, { text: 'late-night-chat' });
      await app.waitFor('.toast-success .toast-message', { text: 'Invite accepted' });
      expect((await dockEntries(app)).map((entry) => entry.name)).toContain('Night Owls');
    } finally {
      await app.close();
    }
  });
});
