import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { exchangeHandoffCode, useAuthStore } from '../core/session';
import {
  createDeepLinkHandlers,
  firstDeepLink,
  parseDeepLink,
  readStartupAddress,
  startDeepLinkIntake,
  usePendingInviteStore,
  watchPendingInvite,
} from './deepLinks';
import { installFakeBridge } from './testing/fakeBridge';

vi.mock('../core/session/signIn', () => ({ exchangeHandoffCode: vi.fn() }));

describe('parseDeepLink', () => {
  it.each([
    ['vesmaro://invite/ABC123', null, 'ABC123'],
    ['vesmaro://invite//ABC123', null, 'ABC123'],
    ['vesmaro://INVITE/x', null, 'x'],
    ['vesmaro://invite/', null, null],
    ['vesmaro://auth?code=%20%20', null, null],
    ['vesmaro://auth?invite=abc', null, 'abc'],
    // Not of the form of an invite code: dropped, so nothing is ever asked with it.
    ['vesmaro://auth?invite=..', null, null],
    ['vesmaro://auth?code=k3&invite=a/b', 'k3', null],
    ['vesmaro://invite/%2E%2E', null, null],
    [`vesmaro://invite/${'a'.repeat(65)}`, null, null],
    [`vesmaro://invite/${'a'.repeat(64)}`, null, 'a'.repeat(64)],
    ['vesmaro://auth?code=k1&invite=%20inv%20', 'k1', 'inv'],
    ['vesmaro://Auth?code=k2', 'k2', null],
    ['vesmaro://settings/x', null, null],
    ['https://invite/ABC', null, null],
    ['not a url', null, null],
    ['', null, null],
  ])('%s', (link, handoffCode, inviteCode) => {
    expect(parseDeepLink(link)).toEqual({ handoffCode, inviteCode });
  });
});

describe('firstDeepLink', () => {
  it('takes the first link that yields a code', () => {
    expect(firstDeepLink(['https://example.test/x', 'vesmaro://auth?code=k1', 'vesmaro://invite/z'])).toEqual({
      handoffCode: 'k1',
      inviteCode: null,
    });
  });
  it.each([[null], [undefined], [[]], [['vesmaro://nothing', 'mailto:a@b']]])('%j yields nothing', (links) => {
    expect(firstDeepLink(links)).toEqual({ handoffCode: null, inviteCode: null });
  });
});

describe('deep link intake', () => {
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>).__VESMARO_BRIDGE__;
    window.history.replaceState(null, '', '/');
  });

  const handlers = () => ({
    exchangeHandoff: vi.fn(),
    receiveInvite: vi.fn(),
    keepPendingInvite: vi.fn(),
    onBootstrapFailed: vi.fn(),
  });

  it.each([
    ['/?code=%20c1%20&invite=i1&keep=1', { handoffCode: 'c1', inviteCode: 'i1' }, '/?keep=1'],
    ['/?code=%20h1%20&invite=&tab=2#top', { handoffCode: 'h1', inviteCode: null }, '/?tab=2#top'],
  ])('reads and clears the hand-off code from the document address %s', (address, found, left) => {
    window.history.replaceState(null, '', address);
    expect(readStartupAddress()).toEqual(found);
    const h = handlers();
    startDeepLinkIntake(h)();
    expect(h.exchangeHandoff).toHaveBeenCalledWith(found.handoffCode, found.inviteCode);
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe(left);
  });

  it.each([
    ['/en/invite/deepcircuit', 'deepcircuit', '/'],
    ['/tr/invite/night%2Dowls/?tab=2', 'night-owls', '/?tab=2'],
    ['/invite/abc123#top', 'abc123', '/#top'],
    ['/en/invite/x1?invite=q1', 'q1', '/'],
  ])('takes the invite of a shared link %s as pending and leaves the address plain', (address, code, left) => {
    window.history.replaceState(null, '', address);
    const h = handlers();
    startDeepLinkIntake(h);
    expect(h.keepPendingInvite).toHaveBeenCalledWith(code);
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe(left);
  });

  it.each(['/en/invites/abc', '/tr/invite/night%20owls', '/en/invite/', '/friends/invite/abc', '/en/invite/abc/extra'])(
    'finds no invite in %s',
    (address) => {
      window.history.replaceState(null, '', address);
      expect(readStartupAddress()).toEqual({ handoffCode: null, inviteCode: null });
    },
  );

  it('keeps a lone invite from the address as pending and never listens outside the host', () => {
    window.history.replaceState(null, '', '/?invite=i2');
    const h = handlers();
    startDeepLinkIntake(h);
    expect(h.keepPendingInvite).toHaveBeenCalledWith('i2');
    expect(h.exchangeHandoff).not.toHaveBeenCalled();
  });

  it('handles the start-up links and later links in the host, until disposed', async () => {
    const bridge = installFakeBridge();
    bridge.handle('plugin:deep-link|get_current', () => ['vesmaro://invite/START']);
    const h = handlers();
    const stop = startDeepLinkIntake(h);
    await vi.waitFor(() => expect(h.receiveInvite).toHaveBeenCalledWith('START'));
    bridge.emit('deep-link://new-url', ['mailto:x', 'vesmaro://auth?code=k1&invite=i9']);
    expect(h.exchangeHandoff).toHaveBeenCalledWith('k1', 'i9');
    expect(h.receiveInvite).toHaveBeenCalledTimes(1);
    stop();
    expect(bridge.listenerCount('deep-link://new-url')).toBe(0);
  });

  it('reports a failing host once', async () => {
    const bridge = installFakeBridge();
    bridge.handle('plugin:deep-link|get_current', () => {
      throw 'denied';
    });
    const h = handlers();
    startDeepLinkIntake(h);
    await vi.waitFor(() => expect(h.onBootstrapFailed).toHaveBeenCalledWith('denied'));
  });
});

describe('deep link handlers on top of the session', () => {
  const exchange = vi.mocked(exchangeHandoffCode);
  beforeEach(() => {
    useAuthStore.setState({ isAuthenticated: false });
    usePendingInviteStore.setState({ code: null });
    exchange.mockReset();
  });

  it('keeps a lone invite while signed out and joins it once after sign-in', () => {
    const joinInvite = vi.fn();
    const handlers = createDeepLinkHandlers({ joinInvite, showError: vi.fn() });
    handlers.receiveInvite('abc');
    expect(joinInvite).not.toHaveBeenCalled();
    const stop = watchPendingInvite(joinInvite);
    useAuthStore.setState({ isAuthenticated: true });
    useAuthStore.setState({ isAuthenticated: true });
    expect(joinInvite).toHaveBeenCalledTimes(1);
    expect(joinInvite).toHaveBeenCalledWith('abc');
    expect(usePendingInviteStore.getState().code).toBeNull();
    handlers.receiveInvite('def'); // signed in: joined at once
    expect(joinInvite).toHaveBeenLastCalledWith('def');
    stop();
  });

  it('keeps invites pending while there is no invite join yet', () => {
    useAuthStore.setState({ isAuthenticated: true });
    createDeepLinkHandlers({ showError: vi.fn() }).receiveInvite('abc');
    expect(usePendingInviteStore.getState().code).toBe('abc');
  });

  it.each([
    ['signs in and joins the invite of the link', { outcome: 'signedIn' } as const, 'inv', ['inv'], []],
    ['shows why the exchange failed', { outcome: 'failed', message: 'Kod geçersiz', error: null } as const, 'inv', [], ['Kod geçersiz']],
    ['does nothing for a code already being exchanged', { outcome: 'skipped' } as const, 'inv', [], []],
    ['leaves the invite to the account switch when the code is for another account', { outcome: 'choiceNeeded' } as const, 'inv', [], []],
  ])('a hand-off code: %s', async (_name, result, invite, joined, errors) => {
    exchange.mockResolvedValue(result);
    const joinInvite = vi.fn((code: string) => code);
    const showError = vi.fn();
    useAuthStore.setState({ isAuthenticated: result.outcome === 'signedIn' });
    createDeepLinkHandlers({ joinInvite, showError }).exchangeHandoff('k1', invite);
    await vi.waitFor(() => expect(exchange).toHaveBeenCalledWith('k1', invite));
    await Promise.resolve();
    expect(joinInvite.mock.calls.map(([code]) => code)).toEqual(joined);
    expect(showError.mock.calls.map(([message]) => message)).toEqual(errors);
  });

  it('reports a failed set-up on the console and in a toast', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const showError = vi.fn();
    createDeepLinkHandlers({ showError }).onBootstrapFailed('denied');
    expect(warn).toHaveBeenCalledWith('[app] deep link bootstrap failed', 'denied');
    expect(showError).toHaveBeenCalledWith('Desktop links could not be initialized. Try reopening the app.');
    warn.mockRestore();
  });
});
