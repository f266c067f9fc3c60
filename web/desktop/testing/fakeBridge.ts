/** A stand-in for the host bridge in unit tests: commands answer from a table, events can be pushed. */
type Handler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeBridge {
  calls: { command: string; args: Record<string, unknown> | undefined }[];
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
    handle: (command, handler) => handlers.set(command, handler),
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler({ payload })),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    remove: () => {
      delete (window as unknown as Record<string, unknown>).__VESMARO_BRIDGE__;
    },
  };
}
