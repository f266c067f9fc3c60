// Reading the audio devices for the Voice & video settings: the inputs and outputs, with microphone access
// asked for once when the system hides their names, and the stored choices dropped when their device is gone.
import { usePreferencesStore } from '../../core/preferences/store';
import { invoke, isDesktopHost } from '../../desktop/bridge';

export interface AudioDevice {
  deviceId: string;
  label: string;
}

export interface AudioDeviceLists {
  inputs: AudioDevice[];
  outputs: AudioDevice[];
}

const listOf = (devices: readonly MediaDeviceInfo[], kind: MediaDeviceKind): AudioDevice[] =>
  devices
    .filter((device) => device.kind === kind && device.deviceId !== 'default' && device.deviceId !== 'communications')
    .map((device) => ({ deviceId: device.deviceId, label: device.label.trim() }));

async function listDevices(media: MediaDevices): Promise<AudioDeviceLists> {
  // In the desktop app the host captures and plays, so its devices are the ones to choose from, by the names it
  // opens them with; the web view would list only inputs, under ids the host cannot use.
  if (isDesktopHost()) return invoke<AudioDeviceLists>('plugin:voice|devices');
  const devices = await media.enumerateDevices();
  return { inputs: listOf(devices, 'audioinput'), outputs: listOf(devices, 'audiooutput') };
}

/** Whether the lists still hide the microphones (none, or none with a name: no access yet). */
const inputsHidden = (lists: AudioDeviceLists) => lists.inputs.length === 0 || lists.inputs.every((device) => device.label === '');

/** Opens and at once stops a capture of any microphone, so that the system shows the device names. */
async function requestMicrophoneAccess(media: MediaDevices): Promise<boolean> {
  try {
    const stream = await media.getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
    return true;
  } catch {
    return false;
  }
}

/**
 * Lists the audio devices. While access is being asked for, `onPending(true)`; `onPending(false)` at the end
 * whatever happened. A stored microphone or speaker that is no longer listed goes back to the default, once
 * the list names real devices (without access the system hides their ids). Rejects when the devices cannot be
 * listed at all.
 */
export async function readAudioDevices(media: MediaDevices, onPending: (pending: boolean) => void): Promise<AudioDeviceLists> {
  try {
    let lists = await listDevices(media);
    if (inputsHidden(lists)) {
      onPending(true);
      if (await requestMicrophoneAccess(media)) lists = await listDevices(media);
    }
    const prefs = usePreferencesStore.getState();
    const known = (devices: AudioDevice[]) => devices.some((device) => device.deviceId !== '');
    if (prefs.micDeviceId !== null && known(lists.inputs) && !lists.inputs.some((device) => device.deviceId === prefs.micDeviceId)) {
      prefs.setMicDeviceId(null);
    }
    if (
      prefs.outputDeviceId !== null &&
      known(lists.outputs) &&
      !lists.outputs.some((device) => device.deviceId === prefs.outputDeviceId)
    ) {
      prefs.setOutputDeviceId(null);
    }
    return {
      inputs: lists.inputs.filter((device) => device.deviceId !== ''),
      outputs: lists.outputs.filter((device) => device.deviceId !== ''),
    };
  } finally {
    onPending(false);
  }
}
