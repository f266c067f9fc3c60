import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';
import { isHttpUrl, linkHost, openExternalUrl, requestExternalLinkOpen, useExternalLinkStore } from './externalLinks';

afterEach(() => useExternalLinkStore.getState().clearPendingLink());

describe('isHttpUrl and linkHost', () => {
  it.each([
    ['https://www.Example.com/a', true, 'example.com'],
    ['http://WWW.example.org', true, 'example.org'],
    ['https://wwwexample.com', true, 'wwwexample.com'],
    ['https://docs.www.example.com', true, 'docs.www.example.com'],
    ['http://127.0.0.1:4000/x', true, '127.0.0.1'],
    ['mailto:ada@example.com', false, ''],
    ['javascript:alert(1)', false, ''],
    ['ftp://files.example.com', false, 'files.example.com'],
    ['example.com', false, null],
    ['', false, null],
  ])('%s', (text, http, host) => {
    expect(isHttpUrl(text)).toBe(http);
    expect(linkHost(text)).toBe(host);
  });
});

describe('requestExternalLinkOpen', () => {
  it.each([
    [{ title: '  Release notes  ' }, 'Release notes'],
    [{ title: '   ' }, null],
    [undefined, null],
  ])('sets the pending link (options %j)', (options, title) => {
    const before = useExternalLinkStore.getState();
    requestExternalLinkOpen('https://www.example.com/notes', options);
    expect(useExternalLinkStore.getState().pendingLink).toEqual({ title, url: 'https://www.example.com/notes', host: 'example.com' });
    expect(useExternalLinkStore.getState()).not.toBe(before);
  });

  it('ignores links that are not http or https and replaces an older request', () => {
    requestExternalLinkOpen('mailto:ada@example.com');
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
    requestExternalLinkOpen('https://a.example');
    requestExternalLinkOpen('https://b.example');
    expect(useExternalLinkStore.getState().pendingLink?.host).toBe('b.example');
  });
});

describe('openExternalUrl', () => {
  let bridge: FakeBridge | null = null;
  beforeEach(() => {
    bridge = null;
  });
  afterEach(() => {
    bridge?.remove();
    vi.restoreAllMocks();
  });

  it('refuses other schemes before doing anything', async () => {
    const open = vi.spyOn(window, 'open');
    await expect(openExternalUrl('javascript:alert(1)')).rejects.toThrow('Yalnızca http veya https bağlantıları açılabilir.');
    expect(open).not.toHaveBeenCalled();
  });

  it('asks the host in the desktop app and passes its failure on', async () => {
    bridge = installFakeBridge();
    bridge.handle('open_external_url', (args) => {
      if (String(args?.url).includes('fail')) throw 'Varsayılan tarayıcı başlatılamadı.';
      return null;
    });
    await openExternalUrl('https://example.com/a');
    await expect(openExternalUrl('https://example.com/fail')).rejects.toBe('Varsayılan tarayıcı başlatılamadı.');
    expect(bridge.calls.map((c) => c.args)).toEqual([{ url: 'https://example.com/a' }, { url: 'https://example.com/fail' }]);
  });

  it('opens a new browsing context without an opener in a browser', async () => {
    const context = { opener: window } as unknown as Window;
    const open = vi.spyOn(window, 'open').mockReturnValue(context);
    await openExternalUrl('https://example.com/a');
    expect(open).toHaveBeenCalledWith('https://example.com/a', '_blank', 'noopener,noreferrer');
    expect(context.opener).toBeNull();
  });

  it('reports a blocked pop-up', async () => {
    vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl('https://example.com/a')).rejects.toThrow(
      'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.',
    );
  });
});
