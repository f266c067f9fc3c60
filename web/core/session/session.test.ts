import { afterEach, describe, expect, it, vi } from 'vitest';
import { preferencesStore } from '../preferences/store';
import { TEST_USER, storeTokens, storedTokens, useServiceHarness } from '../testing/harness';
import { makeToken, tokenExpiringIn } from '../testing/httpServer';
import { useAuthStore } from './authStore';
import { authorizedFetch, currentUserId, isTokenExpiring, readTokenExpiry, storeSession } from './session';
import { signOut } from './signOut';
import { setSignOutSteps } from './signOut';
import { VOICE_RESUME_KEY } from './storage';
import { exchangeHandoffCode, registerAccount, signIn } from './signIn';
import { acceptAccountSwitch, declineAccountSwitch, useAccountSwitchStore } from './accountSwitch';
import { InvalidSessionAnswerError } from './types';
import { describeError } from '../api/errors';

const harness = useServiceHarness();

describe('token expiry', () => {
  const withPayload = (payload: string) => `header.${payload}.sig`;

  it.each([
    { name: 'a numeric exp', token: makeToken({ exp: 1_900_000_000 }), expiry: 1_900_000_000 },
    // "ü>?" encodes to base64 with "+" and "/", which base64url spells "-" and "_"
    { name: 'a payload using the url-safe alphabet', token: makeToken({ n: 'ü>?ü>?', exp: 42 }), expiry: 42 },
    { name: 'an exp that is text', token: makeToken({ exp: '1900000000' }), expiry: null },
    { name: 'no exp', token: makeToken({ sub: 'u' }), expiry: null },
    { name: 'no second segment', token: 'opaque-token', expiry: null },
    { name: 'a payload that is not base64', token: withPayload('***'), expiry: null },
    { name: 'a payload that is not JSON', token: withPayload(btoa('not json')), expiry: null },
    { name: 'a JSON payload that is null', token: withPayload(btoa('null')), expiry: null },
  ])('reads $name', ({ token, expiry }) => {
    expect(readTokenExpiry(token)).toBe(expiry);
  });

  it('uses the url-safe alphabet in the fixture it relies on', () => {
    expect(makeToken({ n: 'ü>?ü>?', exp: 42 }).split('.')[1]).toMatch(/[-_]/);
  });

  it.each([
    { secondsAhead: 60, threshold: undefined, expiring: true },
    { secondsAhead: 60.5, threshold: undefined, expiring: false },
    { secondsAhead: -10, threshold: undefined, expiring: true },
    { secondsAhead: 40, threshold: 45, expiring: true },
    { secondsAhead: 50, threshold: 45, expiring: false },
  ])('a token $secondsAhead s from expiry with threshold $threshold is expiring: $expiring', ({ secondsAhead, threshold, expiring }) => {
    const now = 1_800_000_000_000;
    const token = makeToken({ exp: now / 1000 + secondsAhead });
    expect(isTokenExpiring(token, threshold, now)).toBe(expiring);
  });

  it('never counts a token without a readable expiry as expiring', () => {
    expect(isTokenExpiring('opaque-token', 1e9)).toBe(false);
  });
});

describe('authorizedFetch', () => {
  const url = () => `${harness.server.origin}/api/notifications/read`;

  function serviceAccepting(tokenFor: () => string | null) {
    harness.server.setHandler((r) => {
      if (r.path === '/api/auth/refresh') {
        return { body: { accessToken: tokenExpiringIn(3600, 'fresh'), refreshToken: 'refresh-2', user: TEST_USER } };
      }
      return r.authorization === `Bearer ${tokenFor()}` ? { status: 204, body: undefined } : { status: 401, body: {} };
    });
  }

  it('sends nothing and answers null without a stored access token', async () => {
    await expect(authorizedFetch(url(), { method: 'POST' })).resolves.toBeNull();
    expect(harness.server.requests).toHaveLength(0);
  });

  it('replaces an existing Authorization and retries once after a forced refresh', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    serviceAccepting(() => (storedTokens().refreshToken === 'refresh-2' ? storedTokens().accessToken : null));

    const response = await authorizedFetch(url(), {
      method: 'POST',
      headers: { Authorization: 'Bearer stale', 'Content-Type': 'application/json' },
      body: JSON.stringify({ markAll: true }),
    });

    expect(response?.status).toBe(204);
    const sent = harness.server.requestsTo('/notifications/read');
    expect(sent.map((r) => r.body)).toEqual([{ markAll: true }, { markAll: true }]);
    expect(sent[0].authorization).not.toBe('Bearer stale');
    expect(sent[1].authorization).toBe(`Bearer ${storedTokens().accessToken}`);
    expect(harness.restartRealtime).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'the refresh fails', refreshToken: null, retry: true, refreshes: 0 },
    { name: 'retrying is switched off', refreshToken: 'refresh-1', retry: false, refreshes: 0 },
  ])('hands back the 401 when $name', async ({ refreshToken, retry, refreshes }) => {
    storeTokens(tokenExpiringIn(3600), refreshToken);
    serviceAccepting(() => 'never');
    const response = await authorizedFetch(url(), { method: 'POST' }, { retryUnauthorized: retry });
    expect(response?.status).toBe(401);
    expect(harness.server.requestsTo('/auth/refresh')).toHaveLength(refreshes);
    expect(harness.server.requestsTo('/notifications/read')).toHaveLength(1);
  });

  it('sends the token to the service only: an address elsewhere is fetched without it', async () => {
    storeTokens(tokenExpiringIn(3600), 'refresh-1');
    harness.server.setHandler(() => ({ status: 204, body: undefined }));
    const elsewhere = `${harness.server.origin.replace('127.0.0.1', 'localhost')}/files/1`;

    const response = await authorizedFetch(elsewhere, { headers: { 'X-Kept': 'yes' } });

    expect(response?.status).toBe(204);
    expect(harness.server.requestsTo('/files/1').map((r) => r.authorization)).toEqual([null]);
    expect(harness.server.requestsTo('/auth/refresh')).toHaveLength(0);
  });

  it('refreshes first when the token expires within the asked validity', async () => {
    storeTokens(tokenExpiringIn(20), 'refresh-1');
    serviceAccepting(() => storedTokens().accessToken);
    const response = await authorizedFetch(url(), { method: 'POST' }, { minValiditySeconds: 30 });
    expect(response?.status).toBe(204);
    expect(harness.server.requestsTo('/auth/refresh')).toHaveLength(1);
    expect(harness.restartRealtime).not.toHaveBeenCalled();
  });
});

describe('session store', () => {
  it.each([
    {
      name: 'fills missing fields with the defaults',
      user: JSON.stringify({ id: 'u1', username: 'ada' }),
      access: 'a1',
      expected: {
        id: 'u1',
        username: 'ada',
        displayName: '',
        email: '',
        avatarUrl: null,
        status: 'offline',
        isPlatformAdmin: false,
        allowDirectMessagesFromNonFriends: true,
      },
    },
    { name: 'stays signed out without an access token', user: JSON.stringify(TEST_USER), access: null, expected: null },
    { name: 'stays signed out with a user that is not JSON', user: '{broken', access: 'a1', expected: null },
    { name: 'stays signed out with a user that is not an object', user: '"ada"', access: 'a1', expected: null },
  ])('initFromStorage $name', ({ user, access, expected }) => {
    if (access) localStorage.setItem('accessToken', access);
    localStorage.setItem('user', user);
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState()).toMatchObject({ user: expected, isAuthenticated: expected !== null });
  });

  it('setAuth and updateUser write the stored user; updateUser without a user does nothing', () => {
    useAuthStore.getState().updateUser({ displayName: 'Nobody' });
    expect(storedTokens().user).toBeNull();
    expect(useAuthStore.getState().user).toBeNull();

    useAuthStore.getState().setAuth({ ...TEST_USER }, 'a1', 'r1');
    useAuthStore.getState().updateUser({ displayName: 'Ada Lovelace', status: 'dnd' });

    expect(storedTokens()).toMatchObject({ accessToken: 'a1', refreshToken: 'r1' });
    expect(JSON.parse(storedTokens().user!)).toEqual({ ...TEST_USER, displayName: 'Ada Lovelace', status: 'dnd' });
    expect(useAuthStore.getState().user?.displayName).toBe('Ada Lovelace');
  });

  it('storeSession rejects an answer without tokens and leaves everything as it was', () => {
    storeTokens('a1', 'r1');
    expect(() => storeSession({ user: TEST_USER } as never)).toThrow();
    expect(storedTokens()).toMatchObject({ accessToken: 'a1', refreshToken: 'r1' });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });

  it.each([
    { stored: JSON.stringify({ id: 'u9' }), id: 'u9' },
    { stored: JSON.stringify({ username: 'x' }), id: null },
    { stored: 'not json', id: null },
    { stored: null, id: null },
  ])('currentUserId of $stored is $id', ({ stored, id }) => {
    if (stored !== null) localStorage.setItem('user', stored);
    expect(currentUserId()).toBe(id);
  });
});

describe('sign-out', () => {
  let removeSteps = () => {};
  afterEach(() => removeSteps());

  it('leaves voice, stops the hub, clears storage, then resets stores in order, even past a failing step', async () => {
    useAuthStore.getState().setAuth({ ...TEST_USER }, 'a1', 'r1');
    sessionStorage.setItem(VOICE_RESUME_KEY, '{"scope":"channel","roomId":"c1","serverId":null}');
    preferencesStore.getState().setInputGain(150);
    const order: string[] = [];
    harness.stopRealtime.mockImplementation(() => order.push('stopRealtime'));
    const step = (name: string, fail = false) => ({
      name,
      run: async () => {
        order.push(`${name}${localStorage.getItem('accessToken') ? '' : ' (cleared)'}`);
        if (fail) throw new Error(`${name} failed`);
      },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    removeSteps = setSignOutSteps({
      leave: [step('voiceSession', true)],
      reset: [step('presence', true), step('servers'), step('voice'), step('workspace')],
    });

    await signOut();

    expect(order).toEqual([
      'voiceSession',
      'stopRealtime',
      'presence (cleared)',
      'servers (cleared)',
      'voice (cleared)',
      'workspace (cleared)',
    ]);
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false });
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
    expect(preferencesStore.getState().inputGain).toBe(150);
    expect(warn).toHaveBeenCalledWith('[auth] sign-out step presence failed', 'Error: presence failed');
    expect(harness.server.requestsTo('/auth/revoke').map((r) => r.body)).toEqual([{ token: 'r1' }]);
    preferencesStore.getState().setInputGain(100);
  });

  it('ends the sign-in on the service after the hub stops and the tokens are cleared, and goes on without an answer', async () => {
    for (const [status, delayMs] of [
      [204, 0],
      [503, 0],
    ] as const) {
      useAuthStore.getState().setAuth({ ...TEST_USER }, 'a1', `r-${status}`);
      const seen: Array<string | null> = [];
      harness.server.setHandler((r) => {
        if (r.path === '/api/auth/revoke')
          seen.push(`${(r.body as { token: string }).token}, stored ${localStorage.getItem('refreshToken')}`);
        return { status, delayMs, body: status === 204 ? undefined : { code: 'unavailable' } };
      });
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      await signOut();
      // The revoke names the token cleared just before, and carries no bearer token.
      expect(seen).toEqual([`r-${status}, stored null`]);
      expect(harness.server.requestsTo('/auth/revoke').at(-1)?.authorization).toBeNull();
      expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
      expect(useAuthStore.getState().isAuthenticated).toBe(false);
      expect(warn.mock.calls.some(([line]) => line === '[auth] revoking the session failed')).toBe(status !== 204);
      warn.mockRestore();
    }
  });
});

describe('desktop hand-off', () => {
  it('exchanges a code once while pending or after success, and forgets a failed one', async () => {
    preferencesStore.getState().setLocalePreference('en');
    let accept = false;
    harness.server.setHandler((r) =>
      accept
        ? { delayMs: 20, body: { accessToken: 'a-h', refreshToken: 'r-h', user: { ...TEST_USER, id: 'u-h' } } }
        : { status: 400, body: { code: 'auth.handoff_code_invalid', message: r.path } },
    );

    await expect(exchangeHandoffCode('h1')).resolves.toMatchObject({
      outcome: 'failed',
      message: 'The handoff link is invalid or has expired.',
    });

    accept = true;
    const [first, second] = await Promise.all([exchangeHandoffCode('h1'), exchangeHandoffCode(' h1 ')]);
    expect([first.outcome, second.outcome].sort()).toEqual(['choiceNeeded', 'skipped']);
    await expect(exchangeHandoffCode('h1')).resolves.toEqual({ outcome: 'skipped' });

    expect(harness.server.requestsTo('/auth/handoff/exchange').map((r) => r.body)).toEqual([{ code: 'h1' }, { code: 'h1' }]);
    expect(useAccountSwitchStore.getState().pending?.next.user.id).toBe('u-h');
    useAccountSwitchStore.getState().reset();
    preferencesStore.getState().setLocalePreference('system');
  });

  it.each([
    { choice: 'accepted', stored: { accessToken: 'a-link', refreshToken: 'r-link' }, revoked: [] },
    { choice: 'declined', stored: { accessToken: null, refreshToken: null }, revoked: [{ token: 'r-link' }] },
  ])(
    'signed out, a code is stored only once "Sign in as" is accepted; declined, its session is revoked ($choice)',
    async ({ choice, stored, revoked }) => {
      const linked = { ...TEST_USER, id: 'user-9', username: 'mallory', displayName: 'Mallory' };
      harness.server.setHandler((r) =>
        r.path === '/api/auth/revoke' ? { status: 204 } : { body: { accessToken: 'a-link', refreshToken: 'r-link', user: linked } },
      );

      await expect(exchangeHandoffCode(`link-${choice}`, 'inv2')).resolves.toEqual({ outcome: 'choiceNeeded' });
      expect(useAuthStore.getState().isAuthenticated).toBe(false);
      expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
      expect(useAccountSwitchStore.getState().pending).toMatchObject({
        current: null,
        next: { user: { id: 'user-9' } },
        inviteCode: 'inv2',
      });

      const result = choice === 'accepted' ? await acceptAccountSwitch() : declineAccountSwitch();
      expect(result).toEqual({ inviteCode: 'inv2' });
      await vi.waitFor(() => expect(harness.server.requestsTo('/auth/revoke').map((r) => r.body)).toEqual(revoked));
      expect(storedTokens()).toMatchObject(stored);
      expect(useAuthStore.getState().isAuthenticated).toBe(choice === 'accepted');
      expect(harness.stopRealtime).not.toHaveBeenCalled();
    },
  );

  it('takes new tokens for the account in use silently', async () => {
    useAuthStore.getState().setAuth({ ...TEST_USER }, 'a-old', 'r-old');
    harness.server.setHandler(() => ({
      body: { accessToken: 'a-new', refreshToken: 'r-new', user: { ...TEST_USER, displayName: 'Ada L.' } },
    }));

    await expect(exchangeHandoffCode('same-user')).resolves.toEqual({ outcome: 'signedIn' });

    expect(storedTokens()).toMatchObject({ accessToken: 'a-new', refreshToken: 'r-new' });
    expect(useAuthStore.getState().user?.displayName).toBe('Ada L.');
    expect(useAccountSwitchStore.getState().pending).toBeNull();
  });

  it('holds a session for another account in memory and asks, keeping the current one stored', async () => {
    useAuthStore.getState().setAuth({ ...TEST_USER }, 'a-old', 'r-old');
    const other = { ...TEST_USER, id: 'user-2', username: 'mallory', displayName: 'Mallory' };
    harness.server.setHandler(() => ({ body: { accessToken: 'a-other', refreshToken: 'r-other', user: other } }));

    await expect(exchangeHandoffCode('other-user', 'inv1')).resolves.toEqual({ outcome: 'choiceNeeded' });

    expect(storedTokens()).toMatchObject({ accessToken: 'a-old', refreshToken: 'r-old' });
    expect(JSON.parse(storedTokens().user!).id).toBe(TEST_USER.id);
    const everythingStored = [localStorage, sessionStorage].flatMap((area) =>
      Array.from({ length: area.length }, (_, i) => area.getItem(area.key(i)!)),
    );
    expect(everythingStored.length).toBeGreaterThan(2);
    expect(everythingStored.join(' ')).not.toMatch(/a-other|r-other/);
    expect(useAccountSwitchStore.getState().pending).toMatchObject({
      current: { id: TEST_USER.id, username: 'ada' },
      next: { accessToken: 'a-other', refreshToken: 'r-other', user: { id: 'user-2', username: 'mallory' } },
      inviteCode: 'inv1',
    });
    useAccountSwitchStore.getState().reset();
  });

  it('fails an answer without a session like any failure, so the same link may be tried again', async () => {
    preferencesStore.getState().setLocalePreference('en');
    harness.server.setHandler(() => ({ body: { accessToken: 'a-h', user: TEST_USER } }));
    await expect(exchangeHandoffCode('h3')).resolves.toMatchObject({
      outcome: 'failed',
      message: 'Desktop session handoff could not be completed',
    });
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    await exchangeHandoffCode('h3');
    expect(harness.server.requestsTo('/auth/handoff/exchange')).toHaveLength(2);
    preferencesStore.getState().setLocalePreference('system');
  });

  it('falls back to the hand-off failure text when the service gives no known code', async () => {
    preferencesStore.getState().setLocalePreference('en');
    harness.server.setHandler(() => ({ status: 500, body: {} }));
    await expect(exchangeHandoffCode('h2')).resolves.toMatchObject({
      outcome: 'failed',
      message: 'Desktop session handoff could not be completed',
    });
    preferencesStore.getState().setLocalePreference('system');
  });
});

describe('sign-in and registration', () => {
  afterEach(() => preferencesStore.getState().setLocalePreference('system'));

  it('signs in with the answer of the service and shows its error otherwise', async () => {
    preferencesStore.getState().setLocalePreference('en');
    harness.server.setHandler((r) =>
      (r.body as { password?: string }).password === 'right'
        ? { body: { accessToken: 'a-s', refreshToken: 'r-s', user: TEST_USER } }
        : { status: 401, body: { code: 'auth.invalid_credentials' } },
    );

    const error = await signIn('ada', 'wrong').catch((e: unknown) => e);
    expect(describeError(error, 'login.error.generic')).toBe('The username or password is incorrect.');
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(harness.server.requestsTo('/auth/refresh')).toHaveLength(0);

    await expect(signIn('ada', 'right')).resolves.toMatchObject({ id: TEST_USER.id });
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    expect(storedTokens()).toMatchObject({ accessToken: 'a-s', refreshToken: 'r-s' });
  });

  it.each([
    { name: 'sign-in', call: () => signIn('ada', 'right') },
    {
      name: 'registration',
      call: () => registerAccount({ username: 'ada', email: 'a@example.test', password: 'long enough', acceptedLegalDocuments: [] }),
    },
  ])('$name refuses an answer without both tokens and stores nothing (the form shows the generic text)', async ({ call }) => {
    preferencesStore.getState().setLocalePreference('en');
    harness.server.setHandler(() => ({ body: { accessToken: 'a-s', user: TEST_USER } }));
    const error = await call().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(InvalidSessionAnswerError);
    expect(describeError(error, 'login.error.generic')).toBe('Something went wrong.');
    expect(storedTokens()).toEqual({ accessToken: null, refreshToken: null, user: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });

  it('registers with the trimmed display name, left out when empty, and stores the session', async () => {
    harness.server.setHandler(() => ({ body: { accessToken: 'a-r', refreshToken: 'r-r', user: TEST_USER } }));
    const input = {
      username: 'ada',
      email: 'ada@example.test',
      password: 'long enough',
      acceptedLegalDocuments: [{ slug: 'terms', version: 'v1' }],
    };

    await registerAccount({ ...input, displayName: '  Ada  ' });
    await registerAccount({ ...input, displayName: '   ' });

    expect(harness.server.requestsTo('/auth/register').map((r) => r.body)).toEqual([{ ...input, displayName: 'Ada' }, input]);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    expect(storedTokens()).toMatchObject({ accessToken: 'a-r', refreshToken: 'r-r' });
  });
});
