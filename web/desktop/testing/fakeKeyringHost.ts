// A stand-in for the desktop host that answers the three keyring commands from memory. Each command can
// be slowed down, so tests can let calls overtake each other the way a worker pool would.
import { installFakeBridge, type FakeBridge } from './fakeBridge';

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
  let bridge: FakeBridge | null = null;
  const host: FakeKeyringHost = {
    item: initial,
    available: true,
    delays: {},
    calls: [],
    install() {
      const installed = installFakeBridge();
      bridge = installed;
      const answer = (command: string, act: (args: Record<string, unknown> | undefined) => unknown) =>
        installed.handle(command, async (args) => {
          host.calls.push(command);
          await new Promise((resolve) => setTimeout(resolve, host.delays[command] ?? 0));
          if (!host.available) throw UNAVAILABLE_TEXT;
          return act(args);
        });
      answer('secret_get', () => host.item);
      answer('secret_set', (args) => {
        host.item = String(args?.value);
        return null;
      });
      answer('secret_delete', () => {
        host.item = null;
        return null;
      });
    },
    uninstall() {
      bridge?.remove();
      bridge = null;
    },
  };
  return host;
}
