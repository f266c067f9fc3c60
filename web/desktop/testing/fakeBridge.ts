/**
 * A stand-in for the host bridge in unit tests: commands answer from a table (a handler may return a
 * value, throw, or return a promise that rejects or never settles), every call is recorded, and events
 * can be pushed to the page's listeners.
 */
type Handler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeBridge {
  calls: { command: string; args: Record<string, unknown> | undefined }[];
  /** The names of the commands called so far, in order. */
  commands(): string[];
  handle(command: string, handler: Handler): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  remove(): void;
}

export function installFakeBridge(): FakeBridge {
  const handlers = new Map<string, Handler>();
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  const calls: FakeBridge['calls'] = [];
  class Channel {
    constructor(public onmessage: (message: unknown) => void) {}
  }
  const bridge = {
    invoke: async (command: string, args?: Record<string, unknown>) => {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) throw `unknown command ${command}`;
      return handler(args);
    },
    listen: async (event: string, handler: (e: { payload: unknown }) => void) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    Channel,
  };
  (window as unknown as Record<string, unknown>).__VESMARO_BRIDGE__ = bridge;
  return {
    calls,
    commands: () => calls.map((call) => call.command),
    handle: (command, handler) => handlers.set(command, handler),
    emit: (event, payload) => {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ payload });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    remove: () => {
      delete (window as unknown as Record<string, unknown>).__VESMARO_BRIDGE__;
    },
  };
}
