import { afterEach, describe, expect, it } from 'vitest';
import { checkForAppUpdate, installAppUpdate, listenUpdaterProgress, type AppUpdateProgressPayload } from './updater';
import { installFakeBridge } from './testing/fakeBridge';

const info = { version: '0.1.3', currentVersion: '0.1.2', notes: null, pubDate: null };

describe('updater calls', () => {
  afterEach(() => {
    delete (window as unknown as { __VESMARO_BRIDGE__?: unknown }).__VESMARO_BRIDGE__;
  });

  it('refuses at once outside the desktop host', async () => {
    await expect(checkForAppUpdate()).rejects.toThrow('Updater yalnızca masaüstü uygulamasında çalışır.');
    await expect(installAppUpdate()).rejects.toThrow('Updater yalnızca masaüstü uygulamasında çalışır.');
    const unlisten = await listenUpdaterProgress(() => {});
    expect(() => unlisten()).not.toThrow();
  });

  it.each([
    ['a newer release', info, info],
    ['no newer release', null, null],
  ])('check answers %s', async (_name, reply, expected) => {
    const bridge = installFakeBridge();
    bridge.handle('check_for_app_update', async () => reply);
    await expect(checkForAppUpdate()).resolves.toEqual(expected);
    expect(bridge.commands()).toEqual(['check_for_app_update']);
  });

  it('passes the host failure text on', async () => {
    const bridge = installFakeBridge();
    bridge.handle('install_app_update', () => Promise.reject('Güncelleme indirilemedi veya kurulamadı.'));
    await expect(installAppUpdate()).rejects.toBe('Güncelleme indirilemedi veya kurulamadı.');
    expect(bridge.commands()).toEqual(['install_app_update']);
  });

  it('delivers progress payloads until unlistened', async () => {
    const bridge = installFakeBridge();
    const seen: AppUpdateProgressPayload[] = [];
    const unlisten = await listenUpdaterProgress((p) => seen.push(p));
    const payload: AppUpdateProgressPayload = {
      kind: 'started',
      version: '0.1.3',
      contentLength: 10,
      chunkLength: null,
      downloadedBytes: 0,
    };
    bridge.emit('vesmaro://updater-progress', payload);
    unlisten();
    bridge.emit('vesmaro://updater-progress', { ...payload, kind: 'finished' });
    expect(seen).toEqual([payload]);
    expect(bridge.listenerCount('vesmaro://updater-progress')).toBe(0);
  });
});
