import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { preferencesStore } from '../core/preferences/store';
import { useToastStore } from '../core/toast/toastStore';
import { UpdatesSection } from './AppSettingsPanel';
import { appUpdateSummary } from './appUpdateSummary';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => ({ type, message }));

describe('update summary', () => {
  it.each([
    [{ pubDate: '2026-03-05T10:00:00Z', notes: '  Faster start.  ' }, 'Published on March 05, 2026. Faster start.'],
    [{ pubDate: 'next week', notes: null }, 'Published on next week.'],
    [{ pubDate: null, notes: 'Only notes' }, 'Only notes'],
    [{ pubDate: ' ', notes: '' }, 'This release is ready to install.'],
  ])('%o reads "%s"', (update, expected) => {
    expect(appUpdateSummary(update, 'en')).toBe(expected);
  });
});

describe('updates section in the desktop host', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    preferencesStore.getState().setLocalePreference('en');
    useToastStore.getState().reset();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    bridge = installFakeBridge();
  });
  afterEach(() => {
    cleanup();
    bridge.remove();
  });

  it('checks, offers the release found and installs it; a failed install gives the button back', async () => {
    bridge.handle('check_for_app_update', () => ({ version: '0.2.0', currentVersion: '0.1.2', notes: 'Fixes', pubDate: null }));
    bridge.handle('install_app_update', () => {
      throw 'İmza doğrulanamadı.';
    });
    render(<UpdatesSection />);
    expect(screen.getByText(/You can check for and install new releases from here\./)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    const install = await screen.findByRole('button', { name: 'Install v0.2.0' });
    expect(screen.getByText('Update available: v0.2.0')).toBeTruthy();
    expect(screen.getByText('Fixes')).toBeTruthy();
    fireEvent.click(install);
    await waitFor(() => expect(install).toHaveProperty('disabled', false));
    expect(bridge.commands()).toEqual(['check_for_app_update', 'install_app_update']);
    expect(toasts()).toEqual([
      { type: 'info', message: 'v0.2.0 is ready. You can download and install it now.' },
      { type: 'info', message: 'Downloading v0.2.0. The app will restart after installation.' },
      { type: 'error', message: 'Update installation failed' },
    ]);
  });

  it('says so when the running version is the latest, and reports a failed check', async () => {
    let answer: () => unknown = () => null;
    bridge.handle('check_for_app_update', () => answer());
    render(<UpdatesSection />);
    const check = screen.getByRole('button', { name: 'Check for updates' });
    fireEvent.click(check);
    await waitFor(() => expect(toasts()).toEqual([{ type: 'success', message: 'You are already using the latest version.' }]));
    answer = () => {
      throw 'Güncelleme bilgisi alınamadı.';
    };
    await waitFor(() => expect(check).toHaveProperty('disabled', false));
    fireEvent.click(check);
    await waitFor(() => expect(toasts()[1]).toEqual({ type: 'error', message: 'Update check failed' }));
    expect(screen.queryByText(/Update available/)).toBeNull();
  });

  it('in a packaged installation says the package manager brings updates, in both languages, and offers no check', () => {
    window.__VESMARO_CONFIG__ = { version: '0.1.2', bundleType: 'deb' };
    try {
      render(<UpdatesSection />);
      expect(screen.getByText(/Current version v0\.1\.2\. This installation is updated by your system's package manager/)).toBeTruthy();
      expect(screen.queryByRole('button', { name: 'Check for updates' })).toBeNull();
      cleanup();
      preferencesStore.getState().setLocalePreference('tr');
      render(<UpdatesSection />);
      expect(screen.getByText(/sisteminin paket yöneticisiyle güncellenir/)).toBeTruthy();
      expect(screen.queryByRole('button')).toBeNull();
      expect(bridge.commands()).toEqual([]);
    } finally {
      delete window.__VESMARO_CONFIG__;
    }
  });
});
