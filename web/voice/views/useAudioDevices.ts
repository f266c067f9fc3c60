// The audio devices the settings offer, read when the tab opens, whenever the system's devices change, and
// once more shortly after the microphone test starts (device names appear once access is given).
import { useCallback, useEffect, useRef, useState } from 'react';
import { warnFailure } from '../../core/diagnostics';
import { t } from '../../core/i18n';
import { error as showError } from '../../core/toast/toastStore';
import { readAudioDevices, type AudioDeviceLists } from './audioDevices';

/** A device list is read again this long after the microphone test starts. */
const REREAD_AFTER_TEST_MS = 900;

export interface AudioDevicesState {
  devices: AudioDeviceLists;
  /** Access to the microphone is being asked for, so that the names can be read. */
  pending: boolean;
}

export function useAudioDevices(testing: boolean): AudioDevicesState {
  const [devices, setDevices] = useState<AudioDeviceLists>({ inputs: [], outputs: [] });
  const [pending, setPending] = useState(false);
  const mounted = useRef(true);

  const read = useCallback(() => {
    const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    if (!media?.enumerateDevices) {
      setDevices({ inputs: [], outputs: [] });
      return;
    }
    readAudioDevices(media, (value) => mounted.current && setPending(value)).then(
      (lists) => mounted.current && setDevices(lists),
      (error: unknown) => {
        warnFailure('[voice] reading audio devices failed', error);
        if (mounted.current) showError(t('settings.toast.devicesReadFailed'));
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    read();
    const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    media?.addEventListener?.('devicechange', read);
    return () => {
      mounted.current = false;
      media?.removeEventListener?.('devicechange', read);
    };
  }, [read]);

  useEffect(() => {
    if (!testing) return;
    const timer = window.setTimeout(read, REREAD_AFTER_TEST_MS);
    return () => window.clearTimeout(timer);
  }, [testing, read]);

  return { devices, pending };
}
