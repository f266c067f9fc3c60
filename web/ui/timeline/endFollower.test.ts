import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEndFollower, END_SETTLE_MS, INPUT_RECENT_MS } from './endFollower';

describe('following the end of a list', () => {
  let clock = 0;
  let busy = false;
  const scrollToEnd = vi.fn();
  const make = () => createEndFollower({ atEndPx: 120, scrollToEnd, busy: () => busy, now: () => clock });
  beforeEach(() => {
    vi.useFakeTimers();
    clock = 10_000;
    busy = false;
    scrollToEnd.mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it('brings a following reader back once a change left the view short of the end', () => {
    const follower = make();
    follower.measured(900);
    vi.advanceTimersByTime(END_SETTLE_MS - 1);
    expect(scrollToEnd).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it('leaves a reader who scrolled away where they are, and follows again once they are back at the end', () => {
    const follower = make();
    follower.moved();
    clock += 50;
    follower.measured(900);
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(follower.following).toBe(false);
    clock += INPUT_RECENT_MS * 2;
    follower.measured(900); // a later change while reading older messages
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(scrollToEnd).not.toHaveBeenCalled();
    follower.measured(10);
    follower.measured(500);
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(scrollToEnd).toHaveBeenCalledOnce();
  });

  it('does not pull the view back when the reader moves while the list settles', () => {
    const follower = make();
    follower.measured(900);
    clock += 100;
    follower.moved();
    vi.advanceTimersByTime(END_SETTLE_MS);
    expect(scrollToEnd).not.toHaveBeenCalled();
  });

  it('stops following for a jump: after its highlight the view stays at the message', () => {
    const follower = make();
    busy = true;
    follower.measured(2000);
    busy = false;
    follower.measured(2000);
    vi.advanceTimersByTime(END_SETTLE_MS * 4);
    expect(scrollToEnd).not.toHaveBeenCalled();
  });
});
