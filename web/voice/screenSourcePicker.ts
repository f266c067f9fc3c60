// The source picker of a backend whose platform shows none of its own (the desktop host on X11): the room asks
// `pickScreenSource` with the sources it can capture, the stream settings dialog shows them while the
// question is open, and the user's choice (or a cancel) answers it. Only one question is open at a time; a
// new one cancels the old. With no dialog on screen to answer, the question is cancelled at once.
import { create } from 'zustand';

/** A screen or window the backend can share. */
export interface ScreenSource {
  id: string;
  kind: 'monitor' | 'window';
  /** The window's title, or the screen's model name (may be empty). */
  label: string;
  width: number;
  height: number;
}

interface PickerState {
  /** The sources of the open question, or null. */
  sources: ScreenSource[] | null;
  setSources(sources: ScreenSource[] | null): void;
}

export const useScreenSourcePicker = create<PickerState>((set) => ({
  sources: null,
  setSources: (sources) => set({ sources }),
}));

let answer: ((source: ScreenSource | null) => void) | null = null;
let shown = 0;

/** The user's choice among `sources`, or null when they cancelled or nothing can ask them. */
export function pickScreenSource(sources: ScreenSource[]): Promise<ScreenSource | null> {
  answerScreenSource(null);
  if (shown === 0) return Promise.resolve(null);
  return new Promise((resolve) => {
    answer = resolve;
    useScreenSourcePicker.getState().setSources(sources);
  });
}

/** Answers the open question (null: cancelled). */
export function answerScreenSource(source: ScreenSource | null): void {
  const resolve = answer;
  answer = null;
  if (useScreenSourcePicker.getState().sources) useScreenSourcePicker.getState().setSources(null);
  resolve?.(source);
}

/** A view that can show the question is on screen; the returned function says it went away. */
export function screenSourcePickerShown(): () => void {
  shown += 1;
  return () => {
    shown -= 1;
    if (shown === 0) answerScreenSource(null);
  };
}
