import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import en from '../core/i18n/locales/en/settings';
import { useToastStore } from '../core/toast/toastStore';
import { AutostartSettingsRow } from './AutostartSettingsRow';
import { isAutostartEnabled, setAutostartEnabled } from './autostart';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

const text = (key: string) => {
  const value = (en as Record<string, unknown>)[key];
  if (typeof value !== 'string') throw new Error(`no English text for ${key}`);
  return value;
};

function toasts() {
  return { success: vi.fn(), error: vi.fn() };
}

const toggle = () => screen.getByRole('button', { name: 'Launch on system startup' });

describe('start-at-login row', () => {
  let bridge: FakeBridge | null = null;
  afterEach(() => {
    cleanup();
    bridge?.remove();
    bridge = null;
  });

  it('is unavailable in a plain browser', async () => {
    render(<AutostartSettingsRow toast={toasts()} />);
    expect(screen.getByText(text('settings.app.autostartUnavailable'))).toBeTruthy();
    expect(toggle()).toHaveProperty('disabled', true);
    expect(await isAutostartEnabled()).toBe(false);
    await expect(setAutostartEnabled(true)).rejects.toThrow('Autostart is only available in the desktop runtime.');
  });

  it.each([
    ['turns it off', true, null, false, 'success', 'settings.toast.autostartDisabled'],
    ['turns it on', false, null, true, 'success', 'settings.toast.autostartEnabled'],
    ['keeps it when the host fails', false, 'Başlangıç öğesi yazılamadı', false, 'error', 'settings.toast.autostartFailed'],
  ] as const)('%s', async (_name, initially, failure, after, toastKind, toastKey) => {
    bridge = installFakeBridge();
    let entry = initially;
    bridge.handle('plugin:autostart|is_enabled', () => entry);
    for (const [op, value] of [
      ['enable', true],
      ['disable', false],
    ] as const) {
      bridge.handle(`plugin:autostart|${op}`, () => {
        if (failure) throw failure;
        entry = value;
        return null;
      });
    }
    const s = toasts();
    render(<AutostartSettingsRow toast={s} />);
    expect(screen.getByText(text('settings.app.autostartSubtitle'))).toBeTruthy();
    await waitFor(() => expect(toggle()).toHaveProperty('disabled', false));
    expect(toggle().getAttribute('aria-pressed')).toBe(String(initially));

    fireEvent.click(toggle());
    expect(toggle()).toHaveProperty('disabled', true); // busy while the host works
    await waitFor(() => expect(toggle()).toHaveProperty('disabled', false));
    expect(toggle().getAttribute('aria-pressed')).toBe(String(after));
    expect(toggle().classList.contains('is-on')).toBe(after);
    expect(s[toastKind]).toHaveBeenCalledWith(text(toastKey));
    expect(entry).toBe(after);
  });

  it("reports a failed first read through the app's toasts and still lets the user choose", async () => {
    bridge = installFakeBridge();
    bridge.handle('plugin:autostart|is_enabled', () => {
      throw 'okunamadı';
    });
    useToastStore.setState({ toasts: [] });
    render(<AutostartSettingsRow />);
    await waitFor(() => expect(toggle()).toHaveProperty('disabled', false));
    expect(useToastStore.getState().toasts).toEqual([
      expect.objectContaining({ type: 'error', message: text('settings.toast.autostartFailed') }),
    ]);
    expect(toggle().getAttribute('aria-pressed')).toBe('false');
  });
});
