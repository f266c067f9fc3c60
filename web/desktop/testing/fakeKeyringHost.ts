// A stand-in for the desktop host's bridge that answers the three keyring commands from memory. Each
// command can be slowed down, so tests can let calls overtake each other the way a worker pool would.

export const UNAVAILABLE_TEXT = 'Sistem anahtarlığına ulaşılamadı.';

export interface FakeKeyringHost {
  item: string | null;
  available: boolean;
  delays: Partial<Record<string, number>>;
  calls: string[];
  install(): void;
  uninstall(): void;
}

export function fakeKeyringHost(initial: string | null = null): FakeKeyringHost {
  const host: FakeKeyringHost = {
    item: initial,
    available: true,
    delays: {},
    calls: [],
    install() {
      window.__VESMARO_BRIDGE__ = {
        invoke: async (command, args) => {
          host.calls.push(command);
          await new Promise((resolve) => setTimeout(resolve, host.delays[command] ?? 0));
          if (!host.available) throw UNAVAILABLE_TEXT;
          switch (command) {
            case 'secret_get':
              return host.item;
            case 'secret_set':
              host.item = String((args as { value: unknown }).value);
              return null;
            case 'secret_delete':
              host.item = null;
              return null;
            default:
              throw `unexpected command ${command}`;
          }
        },
        listen: async () => () => {},
        Channel: class {
          readonly id = 1;
          constructor(public onmessage: (message: unknown) => void) {}
        },
      };
    },
    uninstall() {
      delete window.__VESMARO_BRIDGE__;
    },
  };
  return host;
}
