import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { error, info, success, TOAST_LIFETIME_MS, useToastStore } from './toastStore';

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.getState().reset();
});

afterEach(() => vi.useRealTimers());

describe('toast store', () => {
  it.each([
    ['success', success],
    ['error', error],
    ['info', info],
  ] as const)('%s adds a toast of that type', (type, show) => {
    const id = show('Saved');
    expect(useToastStore.getState().toasts).toEqual([{ id, message: 'Saved', type }]);
  });

  it('defaults to info and gives each toast its own base-36 id', () => {
    const a = useToastStore.getState().add('one');
    const b = useToastStore.getState().add('two');
    expect(a).not.toBe(b);
    expect(a).toMatch(/^[0-9a-z]+$/);
    expect(useToastStore.getState().toasts.map((t) => t.type)).toEqual(['info', 'info']);
  });

  it('removes each toast 4000 ms after it was added, not before', () => {
    const first = info('first');
    vi.advanceTimersByTime(1000);
    info('second');
    vi.advanceTimersByTime(TOAST_LIFETIME_MS - 1001);
    expect(useToastStore.getState().toasts).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(['second']);
    expect(useToastStore.getState().toasts.some((t) => t.id === first)).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it('remove drops a toast at once and replaces the list', () => {
    const id = error('boom');
    const before = useToastStore.getState().toasts;
    useToastStore.getState().remove(id);
    expect(useToastStore.getState().toasts).toEqual([]);
    expect(before).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
