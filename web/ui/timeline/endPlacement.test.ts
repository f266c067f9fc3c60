import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PLACE_WAIT_MS, placeAtEnd } from './endPlacement';

/**
 * A scroller whose geometry the test sets: `end` is whether it is scrolled to its end, `rows` the message ids drawn
 * in order, the last of them inside the visible area.
 */
function fakeScroller() {
  const state = { end: false, rows: ['m1', 'm2'] };
  const element = document.createElement('div');
  const box = (top: number, bottom: number) => ({ top, bottom, height: bottom - top, left: 0, right: 100, width: 100 }) as DOMRect;
  element.getBoundingClientRect = () => box(0, 500);
  Object.defineProperty(element, 'scrollHeight', { get: () => 2000 });
  Object.defineProperty(element, 'clientHeight', { get: () => 500 });
  Object.defineProperty(element, 'scrollTop', { get: () => (state.end ? 1500 : 0), set: () => {} });
  const draw = () => {
    element.replaceChildren(
      ...state.rows.map((id, index) => {
        const row = document.createElement('div');
        row.className = 'message-row';
        row.dataset.messageId = id;
        row.getBoundingClientRect = () =>
          box(400 + index * 40 - 40 * (state.rows.length - 1), 440 + index * 40 - 40 * (state.rows.length - 1));
        return row;
      }),
    );
  };
  draw();
  return { element, state, draw };
}

describe('placing a list that opens at its end', () => {
  let clock = 0;
  let frames: FrameRequestCallback[] = [];
  const frame = () => {
    const now = frames;
    frames = [];
    for (const callback of now) callback(clock);
  };
  beforeEach(() => {
    clock = 1000;
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => (frames = []));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('moves the list towards its end every frame until the newest row rests there, then shows it once', () => {
    const { element, state, draw } = fakeScroller();
    const placed = vi.fn();
    const toEnd = vi.fn();
    placeAtEnd(
      () => element,
      () => 'm3',
      placed,
      toEnd,
      () => clock,
    );
    frame(); // at the top, the newest row not drawn yet
    expect(toEnd).toHaveBeenCalledTimes(1);
    state.end = true; // at the end of what is drawn, but the newest row is not among it
    frame();
    expect(toEnd).toHaveBeenCalledTimes(2);
    expect(placed).not.toHaveBeenCalled();
    state.rows = ['m2', 'm3'];
    draw();
    frame();
    expect(placed).toHaveBeenCalledOnce();
    expect(toEnd).toHaveBeenCalledTimes(2);
    frame();
    expect(frames).toHaveLength(0);
  });

  it.each([
    ['the reader turns the wheel', (element: HTMLElement) => element.dispatchEvent(new WheelEvent('wheel'))],
    ['the wait runs out', () => (clock += PLACE_WAIT_MS + 1)],
  ])('stops moving the list and shows it where it is when %s', (_case, interrupt) => {
    const { element } = fakeScroller();
    const placed = vi.fn();
    const toEnd = vi.fn();
    placeAtEnd(
      () => element,
      () => 'm3',
      placed,
      toEnd,
      () => clock,
    );
    frame();
    interrupt(element);
    frame();
    expect(placed).toHaveBeenCalledOnce();
    expect(toEnd).toHaveBeenCalledTimes(1);
  });
});
