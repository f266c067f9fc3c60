import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useToastStore } from '../toast/toastStore';
import { ExternalLinkModal, type ExternalLink } from './ExternalLinkModal';

const link: ExternalLink = { title: null, url: 'https://docs.example.com/guide?x=1', host: 'docs.example.com' };

beforeEach(() => useToastStore.getState().reset());
afterEach(cleanup);

function setup(open: (url: string) => Promise<void>, shown: ExternalLink | null = link) {
  const onClose = vi.fn();
  render(<ExternalLinkModal link={shown} onClose={onClose} open={open} />);
  return onClose;
}

describe('external link confirmation', () => {
  it('shows nothing without a pending link', () => {
    setup(vi.fn(), null);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['its title', { ...link, title: 'The guide' }, 'The guide'],
    ['the host without a title', link, 'docs.example.com'],
    ['the default without either', { title: null, url: 'https://x.example/', host: null }, 'External link'],
  ])('heads the card with %s', (_name, shown, heading) => {
    setup(vi.fn(), shown);
    expect(document.querySelector('.external-link-title')?.textContent).toBe(heading);
    expect(document.querySelector('.external-link-url')?.textContent).toBe(shown.url);
  });

  it('opens, disables both buttons meanwhile, then closes', async () => {
    let finish: () => void = () => undefined;
    const open = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const onClose = setup(open);
    fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    expect(open).toHaveBeenCalledWith(link.url);
    expect(screen.getByRole('button', { name: 'Opening...' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Cancel' })).toHaveProperty('disabled', true);
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => finish());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog and shows the error toast when opening fails', async () => {
    const onClose = setup(() => Promise.reject('Geçersiz bağlantı.'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open link' })));
    expect(onClose).not.toHaveBeenCalled();
    expect(useToastStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([
      ['error', 'The link could not be opened.'],
    ]);
    expect(screen.getByRole('button', { name: 'Open link' })).toHaveProperty('disabled', false);
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['the backdrop', () => fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!)],
  ])('closes from %s', (_name, close) => {
    const onClose = setup(vi.fn());
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
