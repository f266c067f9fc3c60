// The microphone test's level: a ring and twenty bars that follow the chosen microphone while the test runs.
// In a browser its capture is its own, apart from any voice session. In the desktop app the host captures, so
// the level is the host's: the call's microphone when one is published, else a capture the host opens for the
// test (hostMeter.ts). The level is drawn straight into the elements, without drawing the view again.
import { useEffect, useRef } from 'react';
import { warnFailure } from '../../core/diagnostics';
import { usePreferencesStore } from '../../core/preferences/store';
import { isDesktopHost } from '../../desktop/bridge';
import { watchHostMicrophoneLevel } from '../room/hostMeter';

const BARS = 20;

/** The level of one frame: the mean of the analyser's byte frequencies × 2.5, at most 100. */
export function levelOf(frequencies: Uint8Array): number {
  if (frequencies.length === 0) return 0;
  let sum = 0;
  for (const value of frequencies) sum += value;
  return Math.min(100, (sum / frequencies.length) * 2.5);
}

/** The colour of bar `index` at a level: lit bars shade from blue to white, unlit ones are grey. */
export function barColor(index: number, level: number): string | null {
  if (!(level > (index / BARS) * 100)) return null;
  return index < 12 ? '#4b8eff' : index < 17 ? '#8fb7ff' : '#d5e4ff';
}

const UNLIT = '#3f4147';

export function MicrophoneLevelMeter({ deviceId, active, label }: { deviceId: string | null; active: boolean; label: string }) {
  const fill = useRef<HTMLSpanElement>(null);
  const value = useRef<HTMLSpanElement>(null);
  const bars = useRef<HTMLSpanElement>(null);
  const noiseSuppression = usePreferencesStore((state) => state.noiseSuppressionEnabled);

  useEffect(() => {
    const draw = (level: number) => {
      if (fill.current) fill.current.style.transform = `scale(${Math.max(0.25, 0.25 + level / 150)})`;
      if (value.current) value.current.textContent = `${Math.round(level)}%`;
      bars.current?.childNodes.forEach((node, index) => {
        const bar = node as HTMLElement;
        const colour = barColor(index, level);
        bar.style.background = colour ?? UNLIT;
        bar.classList.toggle('is-lit', colour !== null);
      });
    };
    draw(0);
    if (active && isDesktopHost()) {
      const stop = watchHostMicrophoneLevel({ deviceId, noiseSuppression }, draw, (error) =>
        warnFailure('[voice] microphone test capture failed', error),
      );
      return () => {
        stop();
        draw(0);
      };
    }
    if (!active || typeof navigator === 'undefined' || !navigator.mediaDevices?.getUserMedia || typeof AudioContext === 'undefined') return;
    let stopped = false;
    let frame = 0;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    void (async () => {
      try {
        const captured = await navigator.mediaDevices.getUserMedia({ audio: deviceId ? { deviceId: { exact: deviceId } } : true });
        if (stopped) {
          for (const track of captured.getTracks()) track.stop();
          return;
        }
        stream = captured;
        context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = 256;
        context.createMediaStreamSource(captured).connect(analyser);
        const data = new Uint8Array(analyser.frequencyBinCount);
        const tick = () => {
          analyser.getByteFrequencyData(data);
          draw(levelOf(data));
          frame = requestAnimationFrame(tick);
        };
        frame = requestAnimationFrame(tick);
      } catch (error) {
        // No capture, no level: the meter stays at 0.
        warnFailure('[voice] microphone test capture failed', error);
      }
    })();
    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      for (const track of stream?.getTracks() ?? []) track.stop();
      void context?.close().catch(() => undefined);
      draw(0);
    };
  }, [active, deviceId, noiseSuppression]);

  return (
    <div className={active ? 'mic-meter is-active' : 'mic-meter'} role="group" aria-label={label}>
      <span className="mic-meter-ring" aria-hidden="true">
        <span ref={fill} className="mic-meter-fill" />
        <span ref={value} className="mic-meter-value mono">
          0%
        </span>
      </span>
      <span ref={bars} className="mic-meter-bars" aria-hidden="true">
        {Array.from({ length: BARS }, (_, index) => (
          <span key={index} className="mic-meter-bar" />
        ))}
      </span>
    </div>
  );
}
