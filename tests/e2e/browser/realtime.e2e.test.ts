import { describe, expect, it } from 'vitest';
import type { ConsoleMessage } from 'playwright-core';
import { poll } from '../scenarios/driver';
import { sel, signIn } from '../scenarios/loginScenarios';
import { useAppHarness } from './appHarness';
import { launchBrowserApp } from './launchBrowserApp';
import { controlRealtime, type RealtimeLink } from './realtimeLink';

// The realtime hub of the built front end in Chromium, against the local service: it connects once signed
// in, and comes back by itself after its WebSocket was cut for a few seconds.

const harness = useAppHarness();
/** The hub badge's label while the page's connection is up: "Ping", with the latency once measured. */
const CONNECTED = /^Ping( • \d+ ms)?$/;

const connections = async () =>
  ((await (await fetch(`${harness.service.origin}/__control/hub/connections`)).json()) as { count: number }).count;
const negotiations = async () =>
  ((await (await fetch(`${harness.service.origin}/__control/requests?path=/hubs/chat/negotiate`)).json()) as unknown[]).length;

describe('the realtime hub in Chromium', () => {
  it('connects when signed in and reconnects by itself after its socket was cut', async () => {
    let link: RealtimeLink | undefined;
    const logged: string[] = [];
    const app = await launchBrowserApp(
      harness.chromium.browser,
      harness.site.origin,
      { serviceOrigin: harness.service.origin },
      async (context) => {
        link = await controlRealtime(context);
        context.on('console', (message: ConsoleMessage) => logged.push(message.text()));
      },
    );
    try {
      await signIn(app);
      await app.waitFor(sel.workspace);
      await poll('the hub connection', async () => ((await connections()) === 1 ? true : undefined));
      // The service counts the socket before the page has its handshake answer; a cut before that fails the
      // start itself, which waits for the next join or the banner's Reconnect instead of retrying by itself.
      await poll('the page to see itself connected', async () => {
        const label = await app.evaluate<string>(`return document.querySelector('.hub-badge')?.getAttribute('aria-label') ?? '';`);
        return CONNECTED.test(label) ? true : undefined;
      });
      expect(link!.opened).toBe(1);

      await link!.cut();
      await poll('the service to see the socket go', async () => ((await connections()) === 0 ? true : undefined));
      // The first attempts come at once and a second later; both meet the cut link.
      const before = await negotiations();
      await new Promise((resolve) => setTimeout(resolve, 2500));
      expect(link!.opened).toBe(1);
      link!.restore();

      await poll('the reconnection', async () => ((await connections()) === 1 && link!.open === 1 ? true : undefined), 15_000);
      expect(link!.opened).toBe(2);
      expect(await negotiations()).toBeGreaterThan(before);

      const token = await app.evaluate<string>('return localStorage.getItem("accessToken") ?? ""');
      expect(token.length).toBeGreaterThan(20);
      expect(logged.filter((line) => line.includes(token))).toEqual([]);
    } finally {
      await app.close();
    }
  });
});
