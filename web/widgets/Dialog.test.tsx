import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { Dialog } from './Dialog';

afterEach(cleanup);

function Harness({ dismissible = true, onClose = vi.fn() }: { dismissible?: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>open</button>
      {open ? (
        <Dialog
          labelledBy="t"
          dismissible={dismissible}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        >
          <h2 id="t">Title</h2>
          <button>first</button>
          <button>last</button>
        </Dialog>
      ) : null}
    </>
  );
}

function openDialog(props: Parameters<typeof Harness>[0] = {}) {
  render(<Harness {...props} />);
  const opener = screen.getByText('open');
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe('dialog', () => {
  it('is labelled, takes focus and gives it back when closed by Escape', () => {
    const opener = openDialog();
    expect(screen.getByRole('dialog', { name: 'Title' })).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('first');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('keeps Tab inside the panel in both directions', () => {
    openDialog();
    const [first, last] = screen.getAllByRole('button').filter((b) => b.closest('[role="dialog"]'));
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    ['backdrop', () => fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!)],
  ])('ignores %s while it may not be dismissed', (_name, dismiss) => {
    const onClose = vi.fn();
    openDialog({ dismissible: false, onClose });
    dismiss();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('does not close on a press inside the panel', () => {
    const onClose = vi.fn();
    openDialog({ onClose });
    fireEvent.mouseDown(screen.getByText('Title'));
    expect(onClose).not.toHaveBeenCalled();
  });
});
