import { afterEach, describe, expect, it } from 'vitest';
import { TEST_USER, storedTokens, useServiceHarness } from '../testing/harness';
import { acceptAccountSwitch, declineAccountSwitch, useAccountSwitchStore } from './accountSwitch';
import { useAuthStore } from './authStore';
import { setSignOutSteps } from './signOut';

const harness = useServiceHarness();
const other = { ...TEST_USER, id: 'user-2', username: 'bea', displayName: 'Bea' };

function offerSwitch(inviteCode: string | null) {
  useAuthStore.getState().setAuth({ ...TEST_USER }, 'a-current', 'r-current');
  useAccountSwitchStore.getState().offer({
    current: { ...TEST_USER },
    next: { accessToken: 'a-next', refreshToken: 'r-next', user: other },
    inviteCode,
  });
}

let removeSteps = () => {};
afterEach(() => {
  removeSteps();
  useAccountSwitchStore.getState().reset();
});

describe('account switch offered by a hand-off link', () => {
  it('switching signs the current account out with every sign-out step, then stores the new session', async () => {
    offerSwitch('inv1');
    const seen: string[] = [];
    removeSteps = setSignOutSteps({
      leave: [{ name: 'voice', run: () => void seen.push(`leave as ${useAuthStore.getState().user?.id}`) }],
      reset: [
        { name: 'workspace', run: () => void seen.push(`reset, stored ${storedTokens().accessToken}`) },
        { name: 'accountSwitch', run: () => useAccountSwitchStore.getState().reset() },
      ],
    });

    await expect(acceptAccountSwitch()).resolves.toEqual({ inviteCode: 'inv1' });

    expect(seen).toEqual(['leave as user-1', 'reset, stored null']);
    expect(harness.stopRealtime).toHaveBeenCalledTimes(1);
    expect(storedTokens()).toMatchObject({ accessToken: 'a-next', refreshToken: 'r-next' });
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, user: { id: 'user-2', username: 'bea' } });
    expect(useAccountSwitchStore.getState()).toMatchObject({ pending: null, switching: false });
  });

  it('declining keeps the current account and forgets the new tokens', async () => {
    offerSwitch(null);
    expect(declineAccountSwitch()).toEqual({ inviteCode: null });
    expect(useAccountSwitchStore.getState().pending).toBeNull();
    expect(storedTokens()).toMatchObject({ accessToken: 'a-current', refreshToken: 'r-current' });
    expect(useAuthStore.getState().user?.id).toBe(TEST_USER.id);
    expect(harness.stopRealtime).not.toHaveBeenCalled();
    // Nothing is left to accept.
    await expect(acceptAccountSwitch()).resolves.toBeNull();
  });

  it('a second press while switching does nothing', async () => {
    offerSwitch(null);
    const first = acceptAccountSwitch();
    await expect(acceptAccountSwitch()).resolves.toBeNull();
    expect(declineAccountSwitch()).toBeNull();
    await first;
    expect(useAuthStore.getState().user?.id).toBe('user-2');
  });
});
