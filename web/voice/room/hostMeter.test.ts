import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../desktop/testing/fakeBridge';
import { levelFromDecibels, watchHostMicrophoneLevel } from './hostMeter';
import { VOICE_EVENT } from './hostRoom';

let bridge: FakeBridge;
const settle = () => new Promise((r) => setTimeout(r, 0));
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.handle('plugin:voice|stop_meter', () => null);
});
afterEach(() => bridge.remove());

describe("the host's microphone level", () => {
  it.each([
    [-200, 0],
    [-60, 0],
    [-35, 50],
    [-10, 100],
    [0, 100],
    [Number.NaN, 0],
  ])('%d dBFS reads %d', (rms, level) => expect(levelFromDecibels(rms)).toBe(level));

  it('asks the host for that microphone, follows its level events and stops them', async () => {
    bridge.handle('plugin:voice|start_meter', () => null);
    const levels: number[] = [];
    const stop = watchHostMicrophoneLevel(
      { deviceId: 'microphone', noiseSuppression: true },
      (l) => levels.push(l),
      () => {
        throw new Error('no failure expected');
      },
    );
    await settle();
    bridge.emit(VOICE_EVENT, { type: 'level', rms: -35, peak: -20 });
    bridge.emit(VOICE_EVENT, { type: 'localSpeaking', speaking: true });
    stop();
    bridge.emit(VOICE_EVENT, { type: 'level', rms: -10, peak: -3 });
    await settle();
    expect(levels).toEqual([50]);
    expect(bridge.calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:voice|start_meter', { deviceId: 'microphone', noiseSuppression: true }],
      ['plugin:voice|stop_meter', {}],
    ]);
    expect(bridge.listenerCount(VOICE_EVENT)).toBe(0);
  });

  it('a microphone the host cannot open is said once; stopped before it started, nothing is opened', async () => {
    bridge.handle('plugin:voice|start_meter', () => Promise.reject('Mikrofon açılamadı.'));
    const failures: unknown[] = [];
    watchHostMicrophoneLevel(
      { deviceId: null, noiseSuppression: false },
      () => {},
      (e) => failures.push(e),
    );
    await settle();
    expect(failures).toEqual(['Mikrofon açılamadı.']);
    bridge.calls.length = 0;
    watchHostMicrophoneLevel(
      { deviceId: null, noiseSuppression: false },
      () => {},
      (e) => failures.push(e),
    )();
    await settle();
    expect(bridge.calls.map((c) => c.command)).toEqual(['plugin:voice|stop_meter']);
  });
});
