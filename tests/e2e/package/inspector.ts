// A client of WebKitGTK's remote inspector (WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT in the app's
// environment): it reads the page of a release build, which takes no WebDriver session. The server lists
// its pages on an HTML page; each page's socket speaks the inspector protocol, its commands wrapped for the
// page's target.
import WebSocket from 'ws';

export interface InspectedPage {
  /** Evaluates `expression` in the page and answers its JSON value. */
  evaluate<T>(expression: string): Promise<T>;
  /** Evaluates `expression`, a promise, and answers what it settles to; a rejection rejects with its text. */
  settle<T>(expression: string): Promise<T>;
  close(): void;
}

/** The socket path of the page at `url`, or null while the server does not list it yet. */
async function socketPath(port: number, url: string): Promise<string | null> {
  let html: string;
  try {
    html = await (await fetch(`http://127.0.0.1:${port}/`)).text();
  } catch {
    return null;
  }
  for (const row of html.split('<tr>')) {
    const socket = /\/socket\/\d+\/\d+\/WebPage/.exec(row)?.[0];
    if (socket && row.includes(`>${url}<`)) return socket;
  }
  return null;
}

export async function inspectPage(port: number, url: string, timeoutMs = 30_000): Promise<InspectedPage> {
  const end = Date.now() + timeoutMs;
  let path: string | null = null;
  while (!(path = await socketPath(port, url))) {
    if (Date.now() > end) throw new Error(`the inspector on port ${port} lists no page at ${url}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  const ws = new WebSocket(`ws://127.0.0.1:${port}${path}`);
  const pending = new Map<number, { resolve: (value: unknown) => void; reject: (error: Error) => void }>();
  let nextId = 1;
  const target = new Promise<string>((resolve, reject) => {
    ws.on('error', reject);
    ws.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.method === 'Target.targetCreated') resolve(message.params.targetInfo.targetId);
      if (message.method !== 'Target.dispatchMessageFromTarget') return;
      const inner = JSON.parse(message.params.message);
      const waiter = pending.get(inner.id);
      if (!waiter) return;
      pending.delete(inner.id);
      const result = inner.result?.result;
      if (inner.error) waiter.reject(new Error(inner.error.message));
      else if (inner.result?.wasThrown) waiter.reject(new Error(`the page threw: ${result?.description ?? JSON.stringify(result)}`));
      else waiter.resolve(result?.value);
    });
  });
  const targetId = await target;
  const evaluate = <T>(expression: string) => {
    const id = nextId++;
    const inner = { id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } };
    ws.send(
      JSON.stringify({ id: 100_000 + id, method: 'Target.sendMessageToTarget', params: { targetId, message: JSON.stringify(inner) } }),
    );
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      setTimeout(() => pending.delete(id) && reject(new Error(`no answer to ${expression}`)), 10_000);
    });
  };
  let nextSettle = 1;
  return {
    evaluate,
    // This inspector does not await promises itself: the page keeps the outcome where a poll finds it.
    async settle<T>(expression: string) {
      const slot = `window.__inspectorOutcomes[${nextSettle++}]`;
      await evaluate(
        `(window.__inspectorOutcomes ??= {}, Promise.resolve(${expression}).then(` +
          `(value) => { ${slot} = { ok: true, value: value ?? null }; }, (error) => { ${slot} = { ok: false, value: String(error) }; }), true)`,
      );
      const end = Date.now() + 15_000;
      for (;;) {
        const outcome = await evaluate<{ ok: boolean; value: T } | null>(`${slot} ?? null`);
        if (outcome) {
          if (!outcome.ok) throw new Error(String(outcome.value));
          return outcome.value;
        }
        if (Date.now() > end) throw new Error(`${expression} did not settle`);
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    close() {
      ws.close();
    },
  };
}
