// Whether the user is speaking, from the raw microphone: the level read every 33 ms against a threshold,
// held for a short while after the last loud reading. Remote people's speaking comes from the room.
//
// A timer rather than a display-frame loop: a requestAnimationFrame loop makes the page produce a frame 60
// times a second whatever is on screen, which costs a software-composited browser about 4 % of a core by
// itself; at 33 ms the ring still follows the voice within a frame or two of the 180 ms hold.

import { warnFailure } from '../../core/diagnostics';

export const SPEAKING_RMS_THRESHOLD = 0.018;
export const SPEAKING_HOLD_MS = 180;
export const SPEAKING_READ_INTERVAL_MS = 33;

/** The root mean square of the samples. */
export function rootMeanSquare(samples: Float32Array): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i] * samples[i];
  return samples.length ? Math.sqrt(sum / samples.length) : 0;
}

/**
 * Starts watching `stream`; `write` gets the speaking flag on every reading (`muted()` true means not
 * speaking whatever the level). Returns the function that stops it (which writes false once), or null when
 * the platform has no audio context.
 */
export function startSpeakingMonitor(stream: MediaStream, muted: () => boolean, write: (speaking: boolean) => void): (() => void) | null {
  if (typeof AudioContext !== 'function') return null;
  let context: AudioContext;
  let source: MediaStreamAudioSourceNode;
  let analyser: AnalyserNode;
  try {
    context = new AudioContext();
    analyser = context.createAnalyser();
    analyser.fftSize = 512;
    analyser.smoothingTimeConstant = 0.72;
    source = context.createMediaStreamSource(stream);
    source.connect(analyser);
  } catch (error) {
    warnFailure('[voice] speaking monitor unavailable', error);
    return null;
  }
  void context.resume().catch(() => {});
  const samples = new Float32Array(analyser.fftSize);
  let lastLoud = -Infinity;
  let stopped = false;
  const timer = setInterval(() => {
    analyser.getFloatTimeDomainData(samples);
    const now = performance.now();
    if (rootMeanSquare(samples) > SPEAKING_RMS_THRESHOLD) lastLoud = now;
    write(!muted() && now - lastLoud < SPEAKING_HOLD_MS);
  }, SPEAKING_READ_INTERVAL_MS);
  return () => {
    if (stopped) return;
    stopped = true;
    clearInterval(timer);
    write(false);
    try {
      source.disconnect();
      analyser.disconnect();
    } catch {
      /* already gone */
    }
    void context.close().catch(() => {});
  };
}
