import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  applyUpdaterProgress,
  checkingStartupUpdate,
  idleStartupUpdate,
  initialStartupUpdate,
  retryStartupUpdate,
  startStartupUpdate,
  startupUpdateState,
  stopStartupUpdate,
  useStartupUpdateStore,
  type StartupUpdateState,
} from './startupUpdate';
import type { AppUpdateProgressPayload } from './updater';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

const EVENT = 'vesmaro://updater-progress';
const MB = 1024 * 1024;

function payload(kind: AppUpdateProgressPayload['kind'], over: Partial<AppUpdateProgressPayload> = {}) {
  return { kind, version: '0.1.3', contentLength: null, chunkLength: null, downloadedBytes: null, ...over };
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('applyUpdaterProgress', () => {
  it('follows a recorded download with a known size', () => {
    const steps: [AppUpdateProgressPayload, Partial<StartupUpdateState>][] = [
      [
        payload('started', { contentLength: 3 * MB, downloadedBytes: 0 }),
        { phase: 'downloading', version: '0.1.3', detail: 'Downloading the update...', progress: 0, totalBytes: 3 * MB },
      ],
      [
        payload('progress', { contentLength: 3 * MB, chunkLength: MB, downloadedBytes: MB }),
        { progress: 1 / 3, downloadedBytes: MB, detail: '1.0 MB / 3.0 MB downloaded' },
      ],
      [
        payload('progress', { contentLength: 3 * MB, chunkLength: 2 * MB, downloadedBytes: 3 * MB }),
        { progress: 1, downloadedBytes: 3 * MB, detail: '3.0 MB / 3.0 MB downloaded' },
      ],
      [
        payload('finished'),
        { progress: 1, downloadedBytes: 3 * MB, totalBytes: 3 * MB, detail: 'Finishing installation. The app will restart shortly.' },
      ],
      [payload('error'), { phase: 'downloading', progress: 1, detail: 'Finishing installation. The app will restart shortly.' }],
    ];
    let state = checkingStartupUpdate();
    for (const [event, expected] of steps) {
      state = applyUpdaterProgress(state, event);
      expect(state, event.kind).toMatchObject(expected);
    }
  });

  it.each([
    [
      'no Content-Length',
      { ...idleStartupUpdate(), phase: 'downloading' as const, progress: 0 },
      payload('progress', { chunkLength: 2048, downloadedBytes: 2048 }),
      { progress: null, totalBytes: null, downloadedBytes: 2048, detail: '2.0 KB downloaded' },
    ],
    [
      'missing amounts keep the previous ones',
      { ...idleStartupUpdate(), phase: 'downloading' as const, version: '0.1.3', downloadedBytes: 512, totalBytes: 1024 },
      payload('progress', { version: '' }),
      { version: '0.1.3', progress: 0.5, downloadedBytes: 512, totalBytes: 1024, detail: '512 B / 1.0 KB downloaded' },
    ],
    [
      'more than announced is capped',
      { ...idleStartupUpdate(), phase: 'downloading' as const },
      payload('progress', { contentLength: 1000, downloadedBytes: 1500 }),
      { progress: 1 },
    ],
    [
      'a zero size counts as unknown',
      { ...idleStartupUpdate(), phase: 'downloading' as const },
      payload('progress', { contentLength: 0, downloadedBytes: 10 }),
      { progress: null, detail: '10 B downloaded' },
    ],
  ])('%s', (_name, before, event, expected) => {
    expect(applyUpdaterProgress(before, event)).toMatchObject({ phase: 'downloading', ...expected });
  });
});

describe('start-up update flow', () => {
  let bridge: FakeBridge;

  beforeEach(() => {
    bridge = installFakeBridge();
    useStartupUpdateStore.getState().replace(initialStartupUpdate(true));
  });

  afterEach(() => {
    stopStartupUpdate();
    bridge.remove();
  });

  it('starts in "checking" inside the host and "idle" elsewhere', () => {
    expect(initialStartupUpdate(true)).toEqual({
      phase: 'checking',
      version: null,
      detail: 'Checking for a new release...',
      progress: null,
      downloadedBytes: 0,
      totalBytes: null,
    });
    expect(initialStartupUpdate(false)).toEqual(idleStartupUpdate());
  });

  it('in a packaged installation starts idle and never asks the host: the package manager brings updates', async () => {
    window.__VESMARO_CONFIG__ = { bundleType: 'deb' };
    try {
      expect(initialStartupUpdate()).toEqual(idleStartupUpdate());
      useStartupUpdateStore.getState().replace(checkingStartupUpdate());
      startStartupUpdate();
      await flush();
      expect(startupUpdateState().phase).toBe('idle');
      expect(bridge.commands()).toEqual([]);
    } finally {
      delete window.__VESMARO_CONFIG__;
    }
  });

  it('turns idle without asking outside the host', async () => {
    bridge.remove();
    useStartupUpdateStore.getState().replace({ ...checkingStartupUpdate(), detail: 'kept' });
    startStartupUpdate();
    await flush();
    expect(startupUpdateState()).toMatchObject({ phase: 'idle', detail: 'kept' });
    expect(bridge.commands()).toEqual([]);
  });

  it.each([
    ['no newer release', () => Promise.resolve(null)],
    ['a failed check', () => Promise.reject('Güncelleme kontrolü zaman aşımına uğradı.')],
  ])('gives way on %s', async (_name, reply) => {
    bridge.handle('check_for_app_update', reply);
    startStartupUpdate();
    expect(startupUpdateState().phase).toBe('checking');
    await flush();
    expect(startupUpdateState()).toEqual(idleStartupUpdate());
    expect(bridge.commands()).toEqual(['check_for_app_update']);
  });

  it.each([
    ['  Faster start-up.\n', 'Faster start-up.'],
    [null, 'A new release was found. Download is starting...'],
    ['   ', 'A new release was found. Download is starting...'],
  ])('installs a found release (notes %j)', async (notes, detail) => {
    bridge.handle('check_for_app_update', async () => ({ version: '0.1.3', currentVersion: '0.1.2', notes, pubDate: null }));
    bridge.handle('install_app_update', () => new Promise(() => {}));
    startStartupUpdate();
    await flush();
    expect(startupUpdateState()).toEqual({
      phase: 'downloading',
      version: '0.1.3',
      detail,
      progress: 0,
      downloadedBytes: 0,
      totalBytes: null,
    });
    expect(bridge.commands()).toEqual(['check_for_app_update', 'install_app_update']);
  });

  it('shows the download and blocks with "error" when the installation fails', async () => {
    const install = deferred<unknown>();
    bridge.handle('check_for_app_update', async () => ({ version: '0.1.3', currentVersion: '0.1.2', notes: null, pubDate: null }));
    bridge.handle('install_app_update', () => install.promise);
    startStartupUpdate();
    await flush();
    bridge.emit(EVENT, payload('started', { downloadedBytes: 0 }));
    bridge.emit(EVENT, payload('progress', { chunkLength: 4096, downloadedBytes: 4096 }));
    expect(startupUpdateState()).toMatchObject({ progress: null, detail: '4.0 KB downloaded' });
    bridge.emit(EVENT, payload('error'));
    install.reject('Güncelleme indirilemedi veya kurulamadı.');
    await flush();
    expect(startupUpdateState()).toEqual({
      phase: 'error',
      version: '0.1.3',
      detail: 'There was a problem downloading the update. Please try again.',
      progress: null,
      downloadedBytes: 4096,
      totalBytes: null,
    });
  });

  it('ignores what a superseded run receives', async () => {
    const firstCheck = deferred<unknown>();
    bridge.handle('check_for_app_update', () => firstCheck.promise);
    startStartupUpdate();
    await flush();
    bridge.handle('check_for_app_update', () => Promise.resolve(null));
    retryStartupUpdate();
    await flush();
    expect(startupUpdateState().phase).toBe('idle');
    firstCheck.resolve({ version: '0.1.3', currentVersion: '0.1.2', notes: null, pubDate: null });
    await flush();
    expect(startupUpdateState().phase).toBe('idle');
    expect(bridge.commands()).toEqual(['check_for_app_update', 'check_for_app_update']);
    expect(bridge.listenerCount(EVENT)).toBe(1);
  });

  it('stops listening when stopped', async () => {
    bridge.handle('check_for_app_update', () => new Promise(() => {}));
    startStartupUpdate();
    await flush();
    expect(bridge.listenerCount(EVENT)).toBe(1);
    stopStartupUpdate();
    bridge.emit(EVENT, payload('started', { downloadedBytes: 0 }));
    expect(startupUpdateState().phase).toBe('checking');
    expect(bridge.listenerCount(EVENT)).toBe(0);
  });
});
