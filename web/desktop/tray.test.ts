import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';
import { handleTrayAction, listenTrayActions, syncTrayMenu, syncTrayMenuQuietly, TRAY_ACTION_EVENT } from './tray';

let bridge: FakeBridge | null = null;
afterEach(() => {
  bridge?.remove();
  bridge = null;
  vi.restoreAllMocks();
});

describe('tray glue', () => {
  it('syncs the menu with exactly the two keys', async () => {
    bridge = installFakeBridge();
    bridge.handle('sync_tray_menu_state', () => null);
    await syncTrayMenu(true, 'dnd');
    expect(bridge.calls).toEqual([{ command: 'sync_tray_menu_state', args: { isAuthenticated: true, presencePreference: 'dnd' } }]);
  });

  it('logs a failed sync as a warning', async () => {
    bridge = installFakeBridge();
    bridge.handle('sync_tray_menu_state', () => {
      throw 'Tray menüsü güncellenemedi.';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await syncTrayMenuQuietly(false, 'online');
    expect(warn).toHaveBeenCalledWith('[app] tray menu sync failed', 'Tray menüsü güncellenemedi.');
  });

  it('hands tray actions to the handler until unlistened', async () => {
    bridge = installFakeBridge();
    const seen: unknown[] = [];
    const unlisten = await listenTrayActions((payload) => seen.push(payload));
    bridge.emit(TRAY_ACTION_EVENT, { kind: 'logout', presence: null });
    unlisten();
    bridge.emit(TRAY_ACTION_EVENT, { kind: 'setPresence', presence: 'idle' });
    expect(seen).toEqual([{ kind: 'logout', presence: null }]);
    expect(bridge.listenerCount(TRAY_ACTION_EVENT)).toBe(0);
  });

  it('does nothing outside the host', async () => {
    await expect(syncTrayMenu(true, 'online')).resolves.toBeUndefined();
    const unlisten = await listenTrayActions(() => {});
    expect(unlisten).toBeTypeOf('function');
  });

  it.each([
    [{ kind: 'logout', presence: null }, ['signOut']],
    [{ kind: 'setPresence', presence: 'dnd' }, ['presence dnd']],
    [{ kind: 'setPresence', presence: 'offline' }, ['presence offline']],
    [{ kind: 'setPresence', presence: 'away' }, []],
    [{ kind: 'setPresence', presence: 'DND' }, []],
    [{ kind: 'setPresence', presence: null }, []],
    [{ kind: 'quit', presence: null }, []],
    ['logout', []],
    [null, []],
  ])('handles %j', (payload, expected) => {
    const calls: string[] = [];
    handleTrayAction(payload, { signOut: () => void calls.push('signOut'), setPresence: (p) => void calls.push(`presence ${p}`) });
    expect(calls).toEqual(expected);
  });
});
