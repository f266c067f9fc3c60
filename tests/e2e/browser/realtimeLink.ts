import type { BrowserContext, WebSocketRoute } from 'playwright-core';

// Cuts one person's realtime connection without touching the service: the page's hub WebSocket is routed
// through playwright, so a cut closes it (the page sees a lost connection) and, while the link is down, new
// hub WebSockets and negotiations are refused, as on a network that is away. Install it on a context before
// its page opens (the `prepare` argument of `launchBrowserApp`).

export interface RealtimeLink {
  /** Closes the open hub sockets and refuses new ones until `restore`. */
  cut(): Promise<void>;
  /** Lets the next reconnection attempt through. */
  restore(): void;
  /** Hub sockets opened through the link so far (a reconnect opens another). */
  readonly opened: number;
  /** Hub sockets open right now. */
  readonly open: number;
}

const HUB = /\/hubs\/chat(\?|$)/;
const NEGOTIATE = /\/hubs\/chat\/negotiate/;

export async function controlRealtime(context: BrowserContext): Promise<RealtimeLink> {
  let down = false;
  let opened = 0;
  const live = new Set<{ page: WebSocketRoute; server: WebSocketRoute }>();

  await context.route(NEGOTIATE, (route) => (down ? route.abort('connectionrefused') : route.continue()));
  await context.routeWebSocket(HUB, (page) => {
    if (down) {
      void page.close({ code: 4000, reason: 'link down' });
      return;
    }
    opened += 1;
    const server = page.connectToServer();
    const pair = { page, server };
    live.add(pair);
    page.onClose((code, reason) => {
      live.delete(pair);
      void server.close({ code, reason });
    });
    server.onClose((code, reason) => {
      live.delete(pair);
      void page.close({ code, reason });
    });
  });

  return {
    async cut() {
      down = true;
      const pairs = [...live];
      live.clear();
      await Promise.all(pairs.flatMap(({ page, server }) => [page.close({ code: 4000, reason: 'link down' }), server.close()]));
    },
    restore() {
      down = false;
    },
    get opened() {
      return opened;
    },
    get open() {
      return live.size;
    },
  };
}
