import { afterEach, describe, expect, it, vi } from 'vitest';
import { createChannel, invoke, isDesktopHost, listen, NOT_IN_DESKTOP_HOST } from './bridge';

function fakeBridge() {
  class Channel {
    static next = 1;
    readonly id = Channel.next++;
    constructor(public onmessage: (m: unknown) => void) {}
  }
  return {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => ({ command, args })),
    listen: vi.fn(async () => () => {}),
    Channel,
  };
}

afterEach(() => {
  delete window.__VESMARO_BRIDGE__;
});

describe('outside the desktop host', () => {
  it('reports no host, rejects invoke, ignores listen and refuses channels', async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke('open_external_url', { url: 'https://a.example' })).rejects.toThrow(NOT_IN_DESKTOP_HOST);
    const unlisten = await listen('vesmaro://tray-action', () => {});
    expect(() => unlisten()).not.toThrow();
    expect(() => createChannel(() => {})).toThrow(NOT_IN_DESKTOP_HOST);
  });
});

describe('inside the desktop host', () => {
  it.each([
    ['plugin:window|minimize', undefined, {}],
    ['sync_tray_menu_state', { isAuthenticated: true }, { isAuthenticated: true }],
  ])('invoke %s forwards the arguments', async (command, args, sent) => {
    const bridge = fakeBridge();
    window.__VESMARO_BRIDGE__ = bridge;
    expect(isDesktopHost()).toBe(true);
    await expect(invoke(command, args)).resolves.toEqual({ command, args: sent });
    expect(bridge.invoke).toHaveBeenCalledWith(command, sent);
  });

  it('passes the host error value through unchanged', async () => {
    const bridge = fakeBridge();
    bridge.invoke.mockRejectedValueOnce('Varsayılan tarayıcı başlatılamadı.');
    window.__VESMARO_BRIDGE__ = bridge;
    await expect(invoke('open_external_url', { url: 'x' })).rejects.toBe('Varsayılan tarayıcı başlatılamadı.');
  });

  it('listens through the bridge and returns its unlisten', async () => {
    const bridge = fakeBridge();
    const stop = vi.fn();
    bridge.listen.mockResolvedValueOnce(stop);
    window.__VESMARO_BRIDGE__ = bridge;
    const handler = vi.fn();
    const unlisten = await listen<number>('vesmaro://updater-progress', handler);
    expect(bridge.listen).toHaveBeenCalledWith('vesmaro://updater-progress', handler);
    unlisten();
    expect(stop).toHaveBeenCalledOnce();
  });

  it('creates channels of the host bridge', () => {
    window.__VESMARO_BRIDGE__ = fakeBridge();
    const onmessage = vi.fn();
    const channel = createChannel<{ state: string }>(onmessage);
    channel.onmessage({ state: 'Pressed' });
    expect(onmessage).toHaveBeenCalledWith({ state: 'Pressed' });
    expect(createChannel(() => {}).id).not.toBe(channel.id);
  });
});
