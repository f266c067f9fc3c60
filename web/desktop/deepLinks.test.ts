import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstDeepLink, parseDeepLink, readStartupAddress, startDeepLinkIntake } from './deepLinks';
import { installFakeBridge } from './testing/fakeBridge';

describe('parseDeepLink', () => {
  it.each([
    ['vesmaro://invite/ABC123', null, 'ABC123'],
    ['vesmaro://invite//ABC123', null, 'ABC123'],
    ['vesmaro://INVITE/x', null, 'x'],
    ['vesmaro://invite/', null, null],
    ['vesmaro://auth?code=%20%20', null, null],
    ['vesmaro://auth?invite=abc', null, 'abc'],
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

  it('reads and clears the hand-off code from the document address', () => {
    window.history.replaceState(null, '', '/?code=%20c1%20&invite=i1&keep=1');
    expect(readStartupAddress()).toEqual({ handoffCode: 'c1', inviteCode: 'i1' });
    const h = handlers();
    startDeepLinkIntake(h)();
    expect(h.exchangeHandoff).toHaveBeenCalledWith('c1', 'i1');
    expect(window.location.search).toBe('?keep=1');
  });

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
