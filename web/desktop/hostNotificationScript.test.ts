import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

// The page script the host injects after its bridge (embedded into the host at build time).
const script = readFileSync(resolve(__dirname, '../../src/lib/desktop/notification_page.js'), 'utf8');

interface PageNotification {
  new (title: string, options?: Record<string, unknown>): { title: string; body: string };
  permission: string;
  requestPermission(): Promise<string>;
}
const pageNotification = () => (window as unknown as { Notification: PageNotification }).Notification;
const inject = () => window.eval(script);

describe('the injected notification object', () => {
  let bridge: FakeBridge;
  const original = Object.getOwnPropertyDescriptor(window, 'Notification');

  beforeEach(() => {
    bridge = installFakeBridge();
  });
  afterEach(() => {
    bridge.remove();
    if (original) Object.defineProperty(window, 'Notification', original);
    else delete (window as unknown as Record<string, unknown>).Notification;
  });

  it('hands title and options to the host and never throws for a failed show', async () => {
    bridge.handle('plugin:notification|is_permission_granted', () => true);
    const sent: unknown[] = [];
    bridge.handle('plugin:notification|notify', (args) => {
      sent.push(args);
      throw 'no service';
    });
    inject();
    const Notification = pageNotification();
    const shown = new Notification('Ada · Tide', { body: '#general: hi', autoCancel: true, extra: { kind: 'notification' } });
    expect(shown.title).toBe('Ada · Tide');
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      options: { title: 'Ada · Tide', body: '#general: hi', autoCancel: true, extra: { kind: 'notification' } },
    });
    expect(() => (Notification as unknown as () => void)()).toThrow(TypeError);
  });

  it.each([
    ['a service on the bus', true, 'granted', 'granted', 'granted'],
    ['no service', false, 'denied', 'default', 'denied'],
    ['a prompt answer', false, 'prompt', 'default', 'default'],
    ['a rationale prompt', null, 'prompt-with-rationale', 'default', 'default'],
  ])('permission with %s', async (_name, granted, answer, before, after) => {
    bridge.handle('plugin:notification|is_permission_granted', () => granted);
    bridge.handle('plugin:notification|request_permission', () => answer);
    inject();
    const Notification = pageNotification();
    await vi.waitFor(() => expect(bridge.calls.map((c) => c.command)).toContain('plugin:notification|is_permission_granted'));
    await Promise.resolve();
    expect(Notification.permission).toBe(before);
    expect(await Notification.requestPermission()).toBe(after);
    expect(Notification.permission).toBe(after);
  });

  it('leaves the page alone outside the host', () => {
    bridge.remove();
    const before = Object.getOwnPropertyDescriptor(window, 'Notification');
    inject();
    expect(Object.getOwnPropertyDescriptor(window, 'Notification')).toEqual(before);
  });
});
