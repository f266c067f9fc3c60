import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useToastStore } from '../core/toast/toastStore';
import { requestExternalLinkOpen, useExternalLinkStore } from './externalLinks';
import { ExternalLinkModal } from './ExternalLinkModal';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

let bridge: FakeBridge;
let answerOpen: { resolve: () => void; reject: (e: unknown) => void } | null;

beforeEach(() => {
  bridge = installFakeBridge();
  answerOpen = null;
  bridge.handle(
    'open_external_url',
    () =>
      new Promise<null>((resolve, reject) => {
        answerOpen = { resolve: () => resolve(null), reject };
      }),
  );
});

afterEach(() => {
  cleanup();
  bridge.remove();
  useExternalLinkStore.getState().clearPendingLink();
  useToastStore.getState().reset();
});

const button = (name: string) => screen.getByRole('button', { name });

describe('ExternalLinkModal', () => {
  it('is hidden without a pending link and ignores links that are not http', () => {
    render(<ExternalLinkModal />);
    act(() => requestExternalLinkOpen('mailto:ada@example.com'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    [{ title: 'Release notes' }, 'Release notes', 'example.com'],
    [undefined, 'example.com', 'example.com'],
  ])('shows the link (options %j)', (options, cardTitle, host) => {
    render(<ExternalLinkModal />);
    act(() => requestExternalLinkOpen('https://www.example.com/notes?v=2', options));
    const dialog = screen.getByRole('dialog', { name: 'You are leaving Vesmaro' });
    expect(dialog.textContent).toContain('External link');
    expect(dialog.textContent).toContain('This link will take you to a site outside the app.');
    expect(dialog.querySelector('.external-link-card-title')?.textContent).toBe(cardTitle);
    expect(dialog.querySelector('.external-link-host')?.textContent).toBe(host);
    expect(dialog.querySelector('.external-link-url')?.textContent).toBe('https://www.example.com/notes?v=2');
  });

  it('opens the link, disabling both buttons meanwhile, then closes', async () => {
    render(<ExternalLinkModal />);
    act(() => requestExternalLinkOpen('https://example.com/a'));
    fireEvent.click(button('Open link'));
    expect(button('Opening...')).toHaveProperty('disabled', true);
    expect(button('Cancel')).toHaveProperty('disabled', true);
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(useExternalLinkStore.getState().pendingLink).not.toBeNull();
    await act(async () => answerOpen!.resolve());
    expect(bridge.calls).toEqual([{ command: 'open_external_url', args: { url: 'https://example.com/a' } }]);
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('stays open with an error toast when opening fails', async () => {
    render(<ExternalLinkModal />);
    act(() => requestExternalLinkOpen('https://example.com/a'));
    fireEvent.click(button('Open link'));
    await act(async () => answerOpen!.reject('Varsayılan tarayıcı başlatılamadı.'));
    expect(useToastStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([['error', 'The link could not be opened.']]);
    expect(button('Open link')).toHaveProperty('disabled', false);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it.each([
    ['the cancel button', () => fireEvent.click(button('Cancel'))],
    ['the backdrop', () => fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!)],
  ])('closes through %s without opening', (_name, close) => {
    render(<ExternalLinkModal />);
    act(() => requestExternalLinkOpen('https://example.com/a'));
    act(close);
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
    expect(bridge.calls).toEqual([]);
  });
});
