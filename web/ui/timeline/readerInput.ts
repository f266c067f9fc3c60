// What the reader does on a message list that can move it: the wheel, a touch, the keys that scroll it or move
// the focus along it, a press on it (its scroll bar, or a drag that selects text past its edge). A scroll that
// comes with such input is the reader's; any other scroll is the list's own (rows measured as they are drawn,
// the frame changing height, a follow to the end).

/** Which way the input can move the list. */
export type Direction = 'up' | 'down' | 'any';

export interface ReaderInputSink {
  /** Input that can scroll the list. */
  input: (direction: Direction) => void;
  /** A pointer or a finger is held on the list (a scroll bar drag, a touch drag), or was let go. */
  hold: (held: boolean) => void;
}

const UP_KEYS = new Set(['ArrowUp', 'PageUp', 'Home']);
const DOWN_KEYS = new Set(['ArrowDown', 'PageDown', 'End']);

/** The way a key pressed in the list can move it; null for a key that does not scroll it. */
export function keyDirection(key: string, shiftKey: boolean, inTextField: boolean): Direction | null {
  // In the editor the keys move the caret.
  if (inTextField) return null;
  if (UP_KEYS.has(key)) return 'up';
  if (DOWN_KEYS.has(key)) return 'down';
  if (key === ' ') return shiftKey ? 'up' : 'down';
  // Tab moves the focus to a control that is brought into view, wherever it is.
  if (key === 'Tab') return 'any';
  return null;
}

/** The way a wheel turn moves the list; null for a turn that does not move it up or down. */
export function wheelDirection(deltaY: number): Direction | null {
  if (deltaY < 0) return 'up';
  if (deltaY > 0) return 'down';
  return null;
}

const inTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || target.matches('input, textarea, select'));

/** Listens to the reader's input on the list; gives the function that stops listening. */
export function watchReaderInput(element: HTMLElement, sink: ReaderInputSink): () => void {
  const onWheel = (event: WheelEvent) => {
    const direction = wheelDirection(event.deltaY);
    if (direction) sink.input(direction);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const direction = keyDirection(event.key, event.shiftKey, inTextField(event.target));
    if (direction) sink.input(direction);
  };
  // Held from the press until it is let go anywhere in the page: a scroll bar drag ends outside the list as
  // often as not. Some engines send no release after a scroll bar drag; the next move without a button is one.
  let held = false;
  const release = () => {
    if (!held) return;
    held = false;
    sink.hold(false);
  };
  const onPress = () => {
    held = true;
    sink.hold(true);
  };
  const onMove = (event: PointerEvent) => {
    if (event.buttons === 0) release();
  };
  const page = element.ownerDocument;
  element.addEventListener('wheel', onWheel, { passive: true });
  element.addEventListener('keydown', onKey);
  element.addEventListener('pointerdown', onPress);
  element.addEventListener('touchstart', onPress, { passive: true });
  for (const name of ['pointerup', 'pointercancel', 'touchend', 'touchcancel'] as const) page.addEventListener(name, release, true);
  page.addEventListener('pointermove', onMove, true);
  return () => {
    element.removeEventListener('wheel', onWheel);
    element.removeEventListener('keydown', onKey);
    element.removeEventListener('pointerdown', onPress);
    element.removeEventListener('touchstart', onPress);
    for (const name of ['pointerup', 'pointercancel', 'touchend', 'touchcancel'] as const) page.removeEventListener(name, release, true);
    page.removeEventListener('pointermove', onMove, true);
    release();
  };
}
