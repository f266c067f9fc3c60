import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { poll } from '../scenarios/driver';
import { startTestService, type RunningService } from '../support/service';
import { appEnvironment, type DesktopApp, launchDesktopApp, stopDisplay } from './launch';

// A live event reaching the desktop: signed in by a hand-off link (confirmed), window hidden, somebody mentions the user
// and the system's notification service (a stand-in on the app's private session bus) is asked to show it.

let service: RunningService;
let app: DesktopApp;
let notifications: ChildProcess | undefined;
let env: Record<string, string>;

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${service.origin}/__control/${path}`, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`control ${method} ${path}: ${response.status}`);
  return (await response.json()) as T;
}

const notifyCalls = () =>
  spawnSync(
    'dbus-send',
    [
      '--session',
      '--print-reply',
      '--dest=org.freedesktop.Notifications',
      '/org/freedesktop/Notifications',
      'org.freedesktop.DBus.Mock.GetCalls',
    ],
    { env, encoding: 'utf8' },
  ).stdout ?? '';

beforeAll(async () => {
  service = await startTestService();
  const { code } = await control<{ code: string }>('POST', 'handoff', { username: 'demo' });
  app = await launchDesktopApp({ serviceOrigin: service.origin, args: ['--hidden', `vesmaro://auth?code=${code}`] });
  env = appEnvironment(app);
  notifications = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon'], { env, stdio: 'ignore' });
}, 60_000);

afterAll(async () => {
  notifications?.kill('SIGTERM');
  await app?.close();
  await service?.close();
  stopDisplay();
});

describe('desktop notifications from live events', () => {
  it('a mention while the window is hidden shows a system notification', async () => {
    await poll('the notification service', async () =>
      (await app.invoke('plugin:notification|is_permission_granted')).value === true ? true : undefined,
    );
    // The link signs in once the person says yes to "Sign in as Demo Pilot?"; then the hub connects on its own.
    await poll(
      'the sign-in question',
      async () =>
        (await app.execute<boolean>(`const yes = document.querySelector('.account-switch-confirm'); if (yes) yes.click(); return !!yes;`))
          ? true
          : undefined,
      20_000,
    );
    await poll(
      'the hub connection',
      async () => ((await control<{ count: number }>('GET', 'hub/connections')).count > 0 ? true : undefined),
      20_000,
    );
    expect(await app.invoke('plugin:window|is_visible')).toEqual({ ok: true, value: false });

    const world = await control<{
      users: { id: string; username: string }[];
      servers: { name: string; channels: { id: string; name: string }[] }[];
    }>('GET', 'world');
    const userId = (name: string) => world.users.find((u) => u.username === name)!.id;
    const offTopic = world.servers.find((s) => s.name === 'Deep Circuit')!.channels.find((c) => c.name === 'off-topic')!;
    await control('POST', 'messages', {
      channelId: offTopic.id,
      authorId: userId('mert'),
      content: `<@${userId('demo')}> the build is green`,
    });

    const calls = await poll(
      'the notification',
      async () => {
        const text = notifyCalls();
        return text.includes('"Notify"') ? text : undefined;
      },
      20_000,
    );
    expect(calls).toContain('string "Mert Demir · Deep Circuit"');
    expect(calls).toMatch(/string "#off-topic: @Demo Pilot the build is green"/);
  });
});
