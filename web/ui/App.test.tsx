import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useLocalService } from '../core/testing/localService';

const exchangeHandoff = vi.hoisted(() => vi.fn());

vi.mock('../core/api/modules/auth', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core/api/modules/auth')>();
  return { ...actual, authApi: { ...actual.authApi, exchangeHandoff } };
});

const user = { id: 'u1', username: 'alex', displayName: 'Alex', email: 'a@example.com', avatarUrl: null, status: 'online' };

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
  exchangeHandoff.mockReset();
  window.history.replaceState(null, '', '/');
});

afterEach(cleanup);

// Start-up restores the session once per page, so each case loads the modules afresh.
async function renderRoot() {
  const { startApp } = await import('./start');
  const { App } = await import('./App');
  startApp();
  const { useWorkspaceStore } = await import('../core/workspace/workspaceStore');
  const { useAuthStore } = await import('../core/session');
  render(<App />);
  return { useWorkspaceStore, useAuthStore };
}

// Each case imports the whole app afresh, which can take seconds on a loaded machine.
describe('root view', { timeout: 30_000 }, () => {
  // A signed-in page boots: let its requests knock on a closed port, not on a running service.
  beforeEach(() => {
    window.__VESMARO_CONFIG__ = { serviceOrigin: 'http://127.0.0.1:9' };
  });
  afterEach(() => {
    delete window.__VESMARO_CONFIG__;
  });

  it('shows the login stage without a stored session', async () => {
    await renderRoot();
    expect(document.querySelector('main')?.className).toBe('login-stage');
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
  });

  it('ignores a stored user without an access token', async () => {
    localStorage.setItem('user', JSON.stringify(user));
    await renderRoot();
    expect(document.querySelector('main')?.className).toBe('login-stage');
  });

  it('signs in with a hand-off code from the start address once asked, and removes it from the address', async () => {
    window.history.replaceState(null, '', '/?code=%20h1%20&invite=inv9&keep=1');
    exchangeHandoff.mockResolvedValue({ accessToken: 'a.b.c', refreshToken: 'r', user });
    await renderRoot();
    expect(window.location.search).toBe('?keep=1');
    expect(exchangeHandoff).toHaveBeenCalledWith('h1');
    // Nothing is stored before the person answers "Sign in as Alex?".
    const dialog = await screen.findByRole('dialog');
    expect(dialog.textContent).toContain('@alex');
    expect(document.querySelector('main')?.className).toBe('login-stage');
    expect(localStorage.getItem('accessToken')).toBeNull();
    fireEvent.click(dialog.querySelector('.account-switch-confirm')!);
    await waitFor(() => expect(document.querySelector('main')?.className).toBe('app-stage'));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it('says what is missing instead of the app when a production build names no service', async () => {
    vi.stubEnv('DEV', false);
    vi.stubEnv('VITE_SERVICE_ORIGIN', '');
    delete window.__VESMARO_CONFIG__;
    window.history.replaceState(null, '', '/?code=h1');
    try {
      await renderRoot();
      expect(screen.getByRole('alert').textContent).toContain('This build cannot connect');
      expect(screen.queryByRole('button', { name: 'Sign in' })).toBeNull();
      expect(exchangeHandoff).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllEnvs();
    }
  });

  it('reports a failed hand-off in an error toast and stays signed out', async () => {
    window.history.replaceState(null, '', '/?code=bad');
    exchangeHandoff.mockRejectedValue(new Error('refused'));
    await renderRoot();
    expect(await screen.findByText('Desktop session handoff could not be completed')).toBeTruthy();
    expect(document.querySelector('main')?.className).toBe('login-stage');
  });
});

// Signed in against the local service's demo world.
describe('root view signed in', { timeout: 60_000 }, () => {
  const service = useLocalService();

  async function storeSession(username: string) {
    const session = await service.session(username);
    localStorage.setItem('user', JSON.stringify(session.user));
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', session.refreshToken);
  }

  afterEach(() => service.control('DELETE', 'faults'));

  it('restores a stored session on first render: loading card, then the workspace on the first server', async () => {
    await storeSession('demo');
    await service.control('POST', 'delays', { path: '/api/servers', method: 'GET', ms: 400, count: 1 });
    await renderRoot();
    expect(document.querySelector('main')?.className).toBe('app-stage');
    expect(screen.getByText('Preparing the control layer')).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Deep Circuit menu' }, { timeout: 15_000 })).toBeTruthy();
    expect(screen.queryByText('Preparing the control layer')).toBeNull();
    await service.control('DELETE', 'delays');
  });

  it('opens an empty workspace without the hub when the server list fails, and boots again after Reconnect', async () => {
    await storeSession('demo');
    await service.control('POST', 'faults', { path: '/api/servers', method: 'GET', status: 500 });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await renderRoot();
    expect(await screen.findByText('You do not have a workspace yet', undefined, { timeout: 15_000 })).toBeTruthy();
    expect(screen.getByText('Connection lost')).toBeTruthy();
    const { hubConnectionState } = await import('../core/realtime/hub');
    expect(hubConnectionState()).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Reconnect' }));
    expect(await screen.findByRole('button', { name: 'Deep Circuit menu' }, { timeout: 15_000 })).toBeTruthy();
    expect(screen.queryByText('Connection lost')).toBeNull();
  });

  it('signs out back to the login stage and resets the workspace', async () => {
    await storeSession('demo');
    const { useWorkspaceStore, useAuthStore } = await renderRoot();
    await screen.findByRole('button', { name: 'Deep Circuit menu' }, { timeout: 15_000 });
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    fireEvent.click(screen.getByRole('button', { name: 'Çıkış yap' }));
    await waitFor(() => expect(document.querySelector('main')?.className).toBe('login-stage'));
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(useAuthStore.getState().user).toBeNull();
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
  });
});

describe('root view in the desktop host', { timeout: 30_000 }, () => {
  it('keeps the tray menu in step and acts on tray choices', async () => {
    const { installFakeBridge } = await import('../desktop/testing/fakeBridge');
    const bridge = installFakeBridge();
    try {
      const trayStates: unknown[] = [];
      bridge.handle('sync_tray_menu_state', (args) => {
        trayStates.push(args);
        return null;
      });
      for (const command of ['plugin:deep-link|get_current', 'check_for_app_update']) bridge.handle(command, () => null);
      await renderRoot();
      await waitFor(() => expect(trayStates).toContainEqual({ isAuthenticated: false, presencePreference: 'online' }));
      await waitFor(() => expect(bridge.listenerCount('vesmaro://tray-action')).toBe(1));
      await act(async () => {
        bridge.emit('vesmaro://tray-action', { kind: 'setPresence', presence: 'busy' });
        bridge.emit('vesmaro://tray-action', { kind: 'setPresence', presence: 'dnd' });
      });
      await waitFor(() => expect(trayStates.at(-1)).toEqual({ isAuthenticated: false, presencePreference: 'dnd' }));
      expect(localStorage.getItem('presencePreference')).toBe('dnd');
    } finally {
      bridge.remove();
    }
  });
});
