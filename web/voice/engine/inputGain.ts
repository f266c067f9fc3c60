// The input gain preference applied to the published microphone: a gain stage after noise suppression,
// present only while the gain is not 100 %. Its gain follows the preference live; only adding or removing
// the stage changes the published track.

import { warnFailure } from '../../core/diagnostics';

interface Stage {
  context: AudioContext;
  source: MediaStreamAudioSourceNode;
  gain: GainNode;
  destination: MediaStreamAudioDestinationNode;
}

let stage: Stage | null = null;

/** The gain 0..2 of a percentage preference (0..200). */
export function inputGainFactor(percent: number): number {
  if (typeof percent !== 'number' || !Number.isFinite(percent)) return 1;
  return Math.min(200, Math.max(0, percent)) / 100;
}

/**
 * `stream` through a new gain stage (any previous one is torn down), or `stream` itself at 100 % or when the
 * platform has no Web Audio.
 */
export async function createGainedStream(stream: MediaStream, percent: number): Promise<MediaStream> {
  teardownInputGain();
  if (inputGainFactor(percent) === 1 || typeof AudioContext !== 'function') return stream;
  let context: AudioContext | null = null;
  try {
    context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    const source = context.createMediaStreamSource(stream);
    const gain = context.createGain();
    gain.gain.value = inputGainFactor(percent);
    const destination = context.createMediaStreamDestination();
    source.connect(gain).connect(destination);
    await context.resume().catch(() => {});
    stage = { context, source, gain, destination };
    return destination.stream;
  } catch (error) {
    warnFailure('[voice] input gain unavailable; the microphone is sent as captured', error);
    if (context) void context.close().catch(() => {});
    return stream;
  }
}

/** Follows a changed preference without a new stage. */
export function setInputGain(percent: number): void {
  if (stage) stage.gain.gain.value = inputGainFactor(percent);
}

export function hasInputGainStage(): boolean {
  return stage !== null;
}

export function teardownInputGain(): void {
  const current = stage;
  stage = null;
  if (!current) return;
  try {
    current.source.disconnect();
    current.gain.disconnect();
    for (const track of current.destination.stream.getTracks()) track.stop();
  } catch {
    /* teardown never fails */
  }
  void current.context.close().catch(() => {});
}
