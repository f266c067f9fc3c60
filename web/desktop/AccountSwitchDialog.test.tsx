import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useAccountSwitchStore, useAuthStore } from '../core/session';
import { AccountSwitchDialog } from './AccountSwitchDialog';

const current = {
  id: 'u1',
  username: 'ada',
  displayName: 'Ada Lovelace',
  email: '',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
} as const;
const next = { ...current, id: 'u2', username: 'mallory', displayName: 'Mallory M.' };

beforeEach(() => {
  localStorage.clear();
  useAuthStore.getState().setAuth({ ...current }, 'a-current', 'r-current');
  useAccountSwitchStore
    .getState()
    .offer({ current: { ...current }, next: { accessToken: 'a-next', refreshToken: 'r-next', user: next }, inviteCode: 'inv7' });
});

afterEach(() => {
  cleanup();
  useAccountSwitchStore.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe('account switch dialog', () => {
  it('names both accounts and starts on the safe choice', () => {
    render(<AccountSwitchDialog onInvite={vi.fn()} showError={vi.fn()} />);
    const dialog = screen.getByRole('dialog', { name: 'Switch to another account?' });
    expect(dialog.textContent).toContain('Ada Lovelace');
    expect(dialog.textContent).toContain('@ada');
    expect(dialog.textContent).toContain('Mallory M.');
    expect(dialog.textContent).toContain('@mallory');
    expect(document.activeElement?.textContent).toBe('Keep this account');
  });

  it.each([
    { choice: 'Keep this account', joiner: 'u1', stored: 'a-current' },
    { choice: 'Switch account', joiner: 'u2', stored: 'a-next' },
  ])('"$choice" joins the link\'s invite afterwards, as the account chosen', async ({ choice, joiner, stored }) => {
    const joinedAs: Array<[string, string | undefined]> = [];
    render(<AccountSwitchDialog onInvite={(code) => joinedAs.push([code, useAuthStore.getState().user?.id])} showError={vi.fn()} />);

    fireEvent.click(screen.getByRole('button', { name: choice }));

    await waitFor(() => expect(joinedAs).toEqual([['inv7', joiner]]));
    expect(localStorage.getItem('accessToken')).toBe(stored);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Escape keeps the current account', async () => {
    const onInvite = vi.fn();
    render(<AccountSwitchDialog onInvite={onInvite} showError={vi.fn()} />);
    fireEvent.keyDown(document, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(useAuthStore.getState().user?.id).toBe('u1');
    expect(onInvite).toHaveBeenCalledWith('inv7');
  });

  it('is not shown once the account it was offered to signs out', async () => {
    render(<AccountSwitchDialog onInvite={vi.fn()} showError={vi.fn()} />);
    useAuthStore.setState({ isAuthenticated: false, user: null });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('signed out, asks "Sign in as {name}?" on the safe choice; only "Sign in" stores the session', async () => {
    for (const [choice, stored] of [
      ['Cancel', null],
      ['Sign in', 'a-next'],
    ] as const) {
      localStorage.clear();
      useAuthStore.setState({ isAuthenticated: false, user: null });
      useAccountSwitchStore
        .getState()
        .offer({ current: null, next: { accessToken: 'a-next', refreshToken: 'r-next', user: next }, inviteCode: null });
      render(<AccountSwitchDialog onInvite={vi.fn()} showError={vi.fn()} />);
      const dialog = screen.getByRole('dialog', { name: 'Sign in as Mallory M.?' });
      expect(dialog.textContent).toContain('@mallory');
      expect(dialog.textContent).not.toContain('Signed in now');
      expect(document.activeElement?.textContent).toBe('Cancel');
      fireEvent.click(screen.getByRole('button', { name: choice }));
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(localStorage.getItem('accessToken')).toBe(stored);
      expect(useAuthStore.getState().isAuthenticated).toBe(stored !== null);
      cleanup();
    }
  });
});
