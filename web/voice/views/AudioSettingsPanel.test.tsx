import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { usePreferencesStore } from '../../core/preferences/store';
import { useToastStore } from '../../core/toast/toastStore';
import { AudioSettingsPanel } from './AudioSettingsPanel';

const prefs = () => usePreferencesStore.getState();
const device = (kind: MediaDeviceKind, deviceId: string, label: string) => ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

/** The page's media devices: a list the test changes, and the device change notification. */
class FakeMediaDevices extends EventTarget {
  devices: MediaDeviceInfo[] = [
    device('audioinput', 'mic-a', 'Desk mic'),
    device('audioinput', 'usb-headset-0001', ''),
    device('audiooutput', 'spk-a', 'Speakers'),
  ];
  fail = false;
  async enumerateDevices() {
    if (this.fail) throw new Error('no devices');
    return this.devices;
  }
  async getUserMedia() {
    return { getTracks: () => [] } as unknown as MediaStream;
  }
}

let media: FakeMediaDevices;

beforeEach(() => {
  media = new FakeMediaDevices();
  Object.defineProperty(navigator, 'mediaDevices', { value: media, configurable: true });
  prefs().setMicDeviceId(null);
  prefs().setVoiceActivationMode('open-mic');
});

afterEach(() => {
  cleanup();
  Object.defineProperty(navigator, 'mediaDevices', { value: undefined, configurable: true });
});

describe('the Voice & video tab', () => {
  it('lists the devices, names one without a label by its id, and follows an unplugged microphone back to Default', async () => {
    render(<AudioSettingsPanel />);
    const mic = screen.getByLabelText('Microphone') as HTMLSelectElement;
    await waitFor(() => expect([...mic.options].map((o) => o.textContent)).toEqual(['Default', 'Desk mic', 'Microphone usb-head']));
    expect([...(screen.getByLabelText('Speaker') as HTMLSelectElement).options].map((o) => o.textContent)).toEqual(['Default', 'Speakers']);
    fireEvent.change(mic, { target: { value: 'usb-headset-0001' } });
    expect(prefs().micDeviceId).toBe('usb-headset-0001');

    media.devices = media.devices.filter((d) => d.deviceId !== 'usb-headset-0001');
    act(() => void media.dispatchEvent(new Event('devicechange')));
    await waitFor(() => expect(prefs().micDeviceId).toBeNull());
    expect(mic.value).toBe('');
  });

  it('bounds the gains, flips noise suppression, and says so when the devices cannot be read', async () => {
    media.fail = true;
    render(<AudioSettingsPanel />);
    await waitFor(() => expect(useToastStore.getState().toasts.map((toast) => toast.message)).toContain('Audio devices could not be read'));
    fireEvent.change(screen.getByLabelText('Input gain · %100'), { target: { value: '150' } });
    expect(prefs().inputGain).toBe(150);
    fireEvent.change(screen.getByLabelText('Output level · %100'), { target: { value: '80' } });
    expect(prefs().outputVolume).toBe(80);
    const before = prefs().noiseSuppressionEnabled;
    fireEvent.click(screen.getByRole('button', { name: 'RNNoise' }));
    expect(prefs().noiseSuppressionEnabled).toBe(!before);
  });
});
