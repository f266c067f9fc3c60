import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEndFollower, END_SETTLE_MS, INPUT_RECENT_MS } from './endFollower';

describe('following the end of a list', () => {
  let clock = 0;
  let busy = false;
  const scrollToEnd = vi.fn();
  const make = () => createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => busy, now: () => clock });
  /** A list 5000 px high, 1000 px of it in view, `distance` above its end. */
  const at = (distance: number, height = 5000) => ({ distance, top: height - 1000 - distance, height });
  beforeEach(() => {
    vi.useFakeTimers();
    clock = 10_000;
    busy = false;
    scrollToEnd.mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it('brings a following reader back once a change left the view short of the end, also while the list settles', () => {
    const follower = make();
    follower.measured(at(900), 'change');
    clock += 100;
    follower.measured(at(1100, 5200), 'scroll'); // the virtual list adjusting to rows it measured
    follower.measured({ distance: 1100, top: 3000, height: 5100 }, 'scroll'); // a row above came out shorter
    vi.advanceTimersByTime(END_SETTLE_MS - 1);
    expect(scrollToEnd).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it('leaves a reader who scrolled away where they are, and follows again once they are back at the end', () => {
    const follower = make();
    follower.moved();
    clock += 50;
    follower.measured(at(900), 'scroll');
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(follower.following).toBe(false);
    clock += INPUT_RECENT_MS * 2;
    follower.measured(at(900), 'change'); // a later change while reading older messages
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(scrollToEnd).not.toHaveBeenCalled();
    follower.measured(at(10), 'scroll');
    follower.measured(at(500), 'change');
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it('leaves a view scrolled away without input (a script) where it is, while rows drawn there are measured', () => {
    const follower = make();
    follower.measured(at(0), 'change');
    follower.measured(at(3800, 6500), 'scroll'); // rows drawn up there came out taller than estimated
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(scrollToEnd).not.toHaveBeenCalled();
    expect(follower.following).toBe(false);
  });

  it('does not pull the view back when the reader moves while the list settles', () => {
    const follower = make();
    follower.measured(at(900), 'change');
    clock += 100;
    follower.moved();
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(scrollToEnd).not.toHaveBeenCalled();
  });

  it('stops following for a jump: after its highlight the view stays at the message', () => {
    const follower = make();
    busy = true;
    follower.measured(at(2000), 'change');
    busy = false;
    follower.measured(at(2000), 'change');
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(scrollToEnd).not.toHaveBeenCalled();
  });
});
