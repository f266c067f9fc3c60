// Test helper: a stand-in for the host bridge that records invocations and delivers events.
type Handler = (event: { payload: unknown }) => void;

export interface TestBridge {
  invocations: string[];
  /** Answers of the next invocations per command; a function may throw or stay pending. */
  answer(command: string, reply: () => Promise<unknown>): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  remove(): void;
}

export function installTestBridge(): TestBridge {
  const listeners = new Map<string, Set<Handler>>();
  const replies = new Map<string, () => Promise<unknown>>();
  const invocations: string[] = [];
  const bridge = {
    invoke: (command: string) => {
      invocations.push(command);
      const reply = replies.get(command);
      return reply ? reply() : Promise.reject(new Error(`unexpected command ${command}`));
    },
    listen: (event: string, handler: Handler) => {
      const set = listeners.get(event) ?? new Set<Handler>();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => {
        set.delete(handler);
      });
    },
    Channel: class {},
  };
  (window as unknown as { __VESMARO_BRIDGE__?: unknown }).__VESMARO_BRIDGE__ = bridge;
  return {
    invocations,
    answer: (command, reply) => replies.set(command, reply),
    emit: (event, payload) => {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ payload });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    remove: () => {
      delete (window as unknown as { __VESMARO_BRIDGE__?: unknown }).__VESMARO_BRIDGE__;
    },
  };
}
