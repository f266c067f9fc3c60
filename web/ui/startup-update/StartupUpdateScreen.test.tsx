import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { stopStartupUpdate, useStartupUpdateStore, type StartupUpdateState } from '../../desktop/startupUpdate';
import { installFakeBridge } from '../../desktop/testing/fakeBridge';
import { StartupUpdateScreen, progressBarWidth } from './StartupUpdateScreen';

const base: StartupUpdateState = {
  phase: 'downloading',
  version: null,
  detail: 'detail line',
  progress: null,
  downloadedBytes: 0,
  totalBytes: null,
};

function show(state: Partial<StartupUpdateState>) {
  useStartupUpdateStore.getState().replace({ ...base, ...state });
  return render(<StartupUpdateScreen />);
}

describe('StartupUpdateScreen', () => {
  afterEach(() => {
    cleanup();
    stopStartupUpdate();
    delete (window as unknown as { __VESMARO_BRIDGE__?: unknown }).__VESMARO_BRIDGE__;
  });

  it.each([
    [{ phase: 'checking' as const }, 'Preparing Vesmaro', 'Checking the update service', null],
    [{ version: '0.1.3' }, 'Updating Vesmaro · v0.1.3', 'Preparing download progress', null],
    [{ progress: 0 }, 'Updating Vesmaro', '0% completed', '8%'],
    [{ progress: 0.034 }, 'Updating Vesmaro', '3% completed', '8%'],
    [{ progress: 0.456, version: '0.1.3' }, 'Updating Vesmaro · v0.1.3', '46% completed', '46%'],
    [{ progress: 1 }, 'Updating Vesmaro', '100% completed', '100%'],
    [
      { phase: 'error' as const, progress: 0.5 },
      'The update could not be completed',
      'A newer release is mandatory, so it needs to be retried before continuing.',
      '50%',
    ],
  ] as [Partial<StartupUpdateState>, string, string, string | null][])('%j', (state, title, meta, width) => {
    const { container } = show(state);
    expect(screen.getByRole('heading').textContent).toBe(title);
    expect(screen.getByRole('status').textContent).toBe(meta);
    expect(screen.getByText('detail line')).toBeTruthy();
    expect(container.querySelector('.desktop-titlebar-mark .desktop-titlebar-mark-core')).not.toBeNull();
    const bar = screen.getByRole('progressbar');
    const fill = bar.querySelector<HTMLElement>('.startup-update-bar-fill')!;
    expect(bar.classList.contains('is-indeterminate')).toBe(width === null);
    expect(fill.style.width).toBe(width ?? '');
    expect(screen.queryByRole('button', { name: 'Retry' }) !== null).toBe(state.phase === 'error');
  });

  it('keeps a minimum width of 8 percent', () => {
    expect([0, 0.079, 0.08, 0.5, 1].map(progressBarWidth)).toEqual([8, 8, 8, 50, 100]);
  });

  it('retries the flow from "error"', async () => {
    const bridge = installFakeBridge();
    bridge.handle('check_for_app_update', () => Promise.resolve(null));
    show({ phase: 'error', version: '0.1.3' });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    });
    expect(bridge.commands()).toEqual(['check_for_app_update']);
    expect(useStartupUpdateStore.getState().phase).toBe('idle');
  });
});
