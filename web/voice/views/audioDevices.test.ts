import { beforeEach, describe, expect, it } from 'vitest';
import { usePreferencesStore } from '../../core/preferences/store';
import { installFakeBridge } from '../../desktop/testing/fakeBridge';
import { readAudioDevices } from './audioDevices';

const device = (kind: MediaDeviceKind, deviceId: string, label: string) => ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

/** A device list that hides ids and names until access was granted, as browsers do. */
function fakeMedia(devices: MediaDeviceInfo[], { grant = true } = {}) {
  let granted = false;
  const calls = { capture: 0, stopped: 0 };
  const media = {
    enumerateDevices: async () => (granted ? devices : devices.map((d) => ({ ...d, deviceId: '', label: '' }) as MediaDeviceInfo)),
    getUserMedia: async () => {
      calls.capture++;
      if (!grant) throw new DOMException('denied', 'NotAllowedError');
      granted = true;
      return { getTracks: () => [{ stop: () => calls.stopped++ }] } as unknown as MediaStream;
    },
  } as unknown as MediaDevices;
  return { media, calls, unplug: (id: string) => (devices = devices.filter((d) => d.deviceId !== id)) };
}

const prefs = () => usePreferencesStore.getState();

beforeEach(() => {
  prefs().setMicDeviceId(null);
  prefs().setOutputDeviceId(null);
});

describe('readAudioDevices', () => {
  const devices = [
    device('audioinput', 'default', 'Default'),
    device('audioinput', 'mic-1', 'Desk mic'),
    device('audioinput', 'mic-2', ' '),
    device('audiooutput', 'spk-1', 'Headphones'),
    device('videoinput', 'cam', 'Camera'),
  ];

  it('asks for access once when names are hidden, stops that capture, and lists again', async () => {
    const { media, calls } = fakeMedia(devices);
    const pending: boolean[] = [];
    const lists = await readAudioDevices(media, (value) => pending.push(value));
    expect(calls).toEqual({ capture: 1, stopped: 1 });
    expect(pending).toEqual([true, false]);
    expect(lists.inputs).toEqual([
      { deviceId: 'mic-1', label: 'Desk mic' },
      { deviceId: 'mic-2', label: '' },
    ]);
    expect(lists.outputs).toEqual([{ deviceId: 'spk-1', label: 'Headphones' }]);
  });

  it('an unplugged microphone goes back to the default on the next read; a present speaker stays', async () => {
    const fake = fakeMedia(devices);
    prefs().setMicDeviceId('mic-2');
    prefs().setOutputDeviceId('spk-1');
    await readAudioDevices(fake.media, () => {});
    expect(prefs().micDeviceId).toBe('mic-2');
    fake.unplug('mic-2');
    await readAudioDevices(fake.media, () => {});
    expect(prefs().micDeviceId).toBeNull();
    expect(prefs().outputDeviceId).toBe('spk-1');
  });

  it('denied access lists no microphone and keeps the stored choice, which the hidden list cannot disprove', async () => {
    const { media, calls } = fakeMedia(devices, { grant: false });
    prefs().setMicDeviceId('mic-1');
    const pending: boolean[] = [];
    const lists = await readAudioDevices(media, (value) => pending.push(value));
    expect(calls.capture).toBe(1);
    expect(lists.inputs).toEqual([]);
    expect(pending).toEqual([true, false]);
    expect(prefs().micDeviceId).toBe('mic-1');
  });

  it('a list that cannot be read rejects and clears the pending mark', async () => {
    const media = { enumerateDevices: async () => Promise.reject(new Error('gone')) } as unknown as MediaDevices;
    const pending: boolean[] = [];
    await expect(readAudioDevices(media, (value) => pending.push(value))).rejects.toThrow('gone');
    expect(pending).toEqual([false]);
  });

  it('inside the desktop host lists the host devices, without asking the web view for access', async () => {
    const bridge = installFakeBridge();
    try {
      bridge.handle('plugin:voice|devices', () => ({
        inputs: [{ deviceId: 'alsa_input.usb-mic', label: 'USB microphone' }],
        outputs: [{ deviceId: 'alsa_output.headset', label: 'Headset' }],
      }));
      const { media, calls } = fakeMedia(devices);
      prefs().setMicDeviceId('mic-1');
      prefs().setOutputDeviceId('alsa_output.headset');
      const lists = await readAudioDevices(media, () => {});
      expect(lists).toEqual({
        inputs: [{ deviceId: 'alsa_input.usb-mic', label: 'USB microphone' }],
        outputs: [{ deviceId: 'alsa_output.headset', label: 'Headset' }],
      });
      expect(calls.capture).toBe(0);
      // A choice the host does not know (the web view's id) goes back to the default; a host device stays.
      expect(prefs().micDeviceId).toBeNull();
      expect(prefs().outputDeviceId).toBe('alsa_output.headset');
    } finally {
      bridge.remove();
    }
  });
});
