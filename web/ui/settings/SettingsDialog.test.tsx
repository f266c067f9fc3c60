import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { preferencesStore } from '../../core/preferences/store';
import type { Member, Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { storeTokens, TEST_USER, useServiceHarness } from '../../core/testing/harness';
import { tokenExpiringIn } from '../../core/testing/httpServer';
import { useToastStore } from '../../core/toast/toastStore';
import { useSettingsDialogStore } from '../../core/workspace/settingsDialogStore';
import { SettingsHost } from './SettingsHost';

// The settings dialog against a recording loopback service.

const harness = useServiceHarness();

const server = {
  id: 's1',
  name: 'Deep Sea',
  ownerId: 'x',
  iconUrl: null,
  backgroundUrl: null,
  memberCount: 2,
  createdAt: '',
  currentUserPermissions: [],
} as Server;
const me = { userId: TEST_USER.id, username: 'ada', displayName: 'Ada', mentionsEnabled: true, roleIds: [] } as unknown as Member;

const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => ({ type, message }));
const selectedTab = () => screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;
const openOn = async (tab: Parameters<ReturnType<typeof useSettingsDialogStore.getState>['open']>[0]) => {
  act(() => useSettingsDialogStore.getState().open(tab));
  return screen.findByRole('dialog', {}, { timeout: 10_000 });
};

beforeEach(() => {
  preferencesStore.getState().setLocalePreference('en');
  storeTokens(tokenExpiringIn(3600), 'refresh-1');
  useAuthStore.getState().initFromStorage();
  useServerStore.getState().reset();
  useToastStore.getState().reset();
  useSettingsDialogStore.getState().reset();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  render(<SettingsHost />);
});

afterEach(cleanup);

describe('settings dialog', { timeout: 20_000 }, () => {
  it('asked for the server tab without an active server, shows the profile tab and no server tab', async () => {
    await openOn('server');
    expect(selectedTab()).toBe('Profile');
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(['Profile', 'Voice & video', 'Application']);
    // The store follows in an effect after the dialog is drawn, which a lazily loaded dialog runs a moment later.
    await waitFor(() => expect(useSettingsDialogStore.getState().tab).toBe('profile'));
  });

  it('switches to the profile tab when the active server goes away', async () => {
    useServerStore.getState().setServers([server]);
    useServerStore.getState().setActiveServer('s1');
    useServerStore.getState().setMembers('s1', [me]);
    await openOn('server');
    expect(selectedTab()).toBe('Server');
    act(() => useServerStore.getState().setActiveServer(null));
    await waitFor(() => expect(selectedTab()).toBe('Profile'));
  });

  it('flips the mention switch at once and back when the service refuses', async () => {
    useServerStore.getState().setServers([server]);
    useServerStore.getState().setActiveServer('s1');
    useServerStore.getState().setMembers('s1', [me]);
    harness.server.setHandler(() => ({ status: 500, body: {} }));
    await openOn('server');
    const toggle = screen.getByRole('button', { name: 'Receive mention notifications in this server' });
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-pressed')).toBe('false');
    expect(toggle).toHaveProperty('disabled', true);
    await waitFor(() => expect(toggle).toHaveProperty('disabled', false));
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    expect(toasts()).toEqual([{ type: 'error', message: 'The mention preference could not be saved' }]);
    expect(harness.server.requestsTo('/servers/s1/membership/mentions')[0]?.body).toEqual({ mentionsEnabled: false });
  });

  it('saves the trimmed display name into the session user', async () => {
    harness.server.setHandler((request) =>
      request.method === 'PATCH' ? { body: { ...TEST_USER, displayName: 'Ada Deniz', avatarUrl: null } } : undefined,
    );
    await openOn('profile');
    const field = screen.getByLabelText('Display name') as HTMLInputElement;
    expect(field.value).toBe('Ada');
    expect(field.maxLength).toBe(64);
    fireEvent.change(field, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Save profile' })).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: '  Ada Deniz ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save profile' }));
    await waitFor(() => expect(useAuthStore.getState().user?.displayName).toBe('Ada Deniz'));
    expect(harness.server.requestsTo('/users/me')[0]?.body).toEqual({ displayName: 'Ada Deniz' });
    expect(toasts()).toEqual([{ type: 'success', message: 'Profile updated' }]);
  });

  it('switches the language at once, keeps it, and back', async () => {
    await openOn('audio');
    const select = (await screen.findByLabelText('App language')) as HTMLSelectElement;
    fireEvent.change(select, { target: { value: 'tr' } });
    expect(screen.queryByText('Control center')).toBeNull();
    expect(JSON.parse(localStorage.getItem('vesmaro-settings') ?? '{}').state.localePreference).toBe('tr');
    fireEvent.change(screen.getByLabelText('Uygulama dili'), { target: { value: 'en' } });
    expect(screen.getByText('Control center')).toBeTruthy();
  });

  it('outside the desktop shell: start at login is off with its reason, and the update check only explains', async () => {
    await openOn('app');
    expect(screen.getByRole('button', { name: 'Launch on system startup' })).toHaveProperty('disabled', true);
    expect(screen.getByText('Autostart is only available in the desktop application.')).toBeTruthy();
    expect(screen.getByText(/Current version v0\.1\.2\. Automatic updates are not offered/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(toasts()).toEqual([{ type: 'info', message: 'Updates are not offered for this build of the app.' }]);
  });
});
