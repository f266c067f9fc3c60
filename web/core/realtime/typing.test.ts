import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { typingIn, useConnectionStore, type TypingEntry } from './connectionStore';
import { createTypingSignaller, hideTypingIndicator, showTypingIndicator } from './typing';

const entry = (userId: string, channelId = 'c1'): TypingEntry => ({
  channelId,
  userId,
  username: userId,
  displayName: userId.toUpperCase(),
});
const typers = (scope = 'c1') => typingIn(useConnectionStore.getState(), scope).map((e) => e.userId);

beforeEach(() => {
  vi.useFakeTimers();
  useConnectionStore.getState().reset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('typing indicators', () => {
  it('a renewed signal keeps the indicator for 3 s after the last one', () => {
    showTypingIndicator('c1', entry('ada'));
    vi.advanceTimersByTime(2000);
    showTypingIndicator('c1', entry('ada'));
    vi.advanceTimersByTime(2999);
    expect(typers()).toEqual(['ada']);
    vi.advanceTimersByTime(1);
    expect(typers()).toEqual([]);
    expect(useConnectionStore.getState().typing).toEqual({});
  });

  it('lists people by their latest signal and keeps scopes apart', () => {
    showTypingIndicator('c1', entry('ada'));
    showTypingIndicator('c1', entry('bo'));
    showTypingIndicator('c2', entry('ada', 'c2'));
    expect(typers()).toEqual(['ada', 'bo']);
    showTypingIndicator('c1', entry('ada'));
    expect(typers()).toEqual(['bo', 'ada']);
    hideTypingIndicator('c1', 'bo');
    expect(typers()).toEqual(['ada']);
    expect(typers('c2')).toEqual(['ada']);
    // The hidden entry's timer is gone: nothing fires into a later signal of the same person.
    vi.advanceTimersByTime(2500);
    showTypingIndicator('c1', entry('bo'));
    vi.advanceTimersByTime(600);
    expect(typers()).toEqual(['bo']);
  });

  it('a flood of signals from the person listed last does not notify the views', () => {
    showTypingIndicator('c1', entry('bo'));
    showTypingIndicator('c1', entry('ada'));
    const listener = vi.fn();
    const unsubscribe = useConnectionStore.subscribe(listener);
    const before = useConnectionStore.getState().typing;
    for (let i = 0; i < 1000; i += 1) showTypingIndicator('c1', entry('ada'));
    unsubscribe();
    expect(listener).not.toHaveBeenCalled();
    expect(useConnectionStore.getState().typing).toBe(before);
    vi.advanceTimersByTime(3000);
    expect(typers()).toEqual([]);
  });
});

describe('typing signals of a composer', () => {
  it('sends at most one signal per 2 s for a channel, and at once for another', () => {
    const send = vi.fn();
    const signaller = createTypingSignaller(send);
    for (let ms = 0; ms < 5000; ms += 100) {
      signaller.typed('c1');
      vi.advanceTimersByTime(100);
    }
    expect(send.mock.calls.map(([id]) => id)).toEqual(['c1', 'c1', 'c1']);
    signaller.typed('c2');
    expect(send).toHaveBeenLastCalledWith('c2');
    signaller.dispose();
    signaller.typed('c2');
    expect(send).toHaveBeenCalledTimes(5);
  });
});
