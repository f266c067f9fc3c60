import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { error, info, success, TOAST_LIFETIME_MS, useToastStore } from '../../core/toast/toastStore';
import { ToastStack } from './ToastStack';

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.getState().reset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('toast stack', () => {
  it('lists toasts oldest first with their icon texts and the status role', () => {
    render(<ToastStack />);
    act(() => {
      success('Saved');
      error('Failed');
      info('Heads up');
    });
    const items = screen.getAllByRole('status');
    expect(items.map((el) => el.textContent)).toEqual(['OKSaved', '!Failed', 'iHeads up']);
  });

  it('removes a toast when clicked and the others stay', () => {
    render(<ToastStack />);
    act(() => {
      info('keep');
      info('drop');
    });
    fireEvent.click(screen.getByText('drop'));
    expect(screen.getAllByRole('status').map((el) => el.textContent)).toEqual(['ikeep']);
  });

  it('lets a toast expire on its own', () => {
    render(<ToastStack />);
    act(() => {
      info('brief');
    });
    act(() => {
      vi.advanceTimersByTime(TOAST_LIFETIME_MS);
    });
    expect(screen.queryByRole('status')).toBeNull();
  });
});
