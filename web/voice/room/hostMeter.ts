// The microphone level the desktop host measures, for the settings' meter. In the desktop app the host owns the
// capture: during a call the meter reads the call's microphone (after the host's RNNoise) instead of opening a
// second capture in the web view; outside a call the host opens a capture of its own while the meter runs.
import { warnFailure } from '../../core/diagnostics';
import { invoke, listen, type Unlisten } from '../../desktop/bridge';
import { VOICE_EVENT, type HostVoiceEvent } from './hostRoom';

/** The meter's 0–100 from the host's RMS level in dBFS: −60 dB and below is 0, −10 dB and above is 100. */
export function levelFromDecibels(rms: number): number {
  if (!Number.isFinite(rms)) return 0;
  return Math.min(100, Math.max(0, (rms + 60) * 2));
}

/**
 * Follows the host's level of that microphone until the returned stop is called; `onFailure` when the host
 * cannot open it.
 */
export function watchHostMicrophoneLevel(
  options: { deviceId: string | null; noiseSuppression: boolean },
  onLevel: (level: number) => void,
  onFailure: (error: unknown) => void,
): () => void {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  void (async () => {
    try {
      const off = await listen<HostVoiceEvent>(VOICE_EVENT, (event) => {
        if (!stopped && event.payload?.type === 'level') onLevel(levelFromDecibels(event.payload.rms));
      });
      if (stopped) return off();
      unlisten = off;
      await invoke('plugin:voice|start_meter', options);
    } catch (error) {
      if (!stopped) onFailure(error);
    }
  })();
  return () => {
    stopped = true;
    unlisten?.();
    invoke('plugin:voice|stop_meter').catch((error: unknown) => warnFailure('[voice] stopping the host meter failed', error));
  };
}
