import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { initialOf, twoInitials } from './avatarLook';
import { badgeText } from './badge';
import { ConfirmDialog, typedTextMatches } from './ConfirmDialog';
import { Menu } from './Menu';
import { placeMenu } from './menuPosition';

afterEach(cleanup);

describe('looks', () => {
  it.each([
    ['Night Owls', 'NO'],
    ['deep circuit labs', 'DC'],
    ['Studio', 'S'],
    ['  spaced   out  ', 'SO'],
    ['', '?'],
  ])('two initials of %j are %j', (name, initials) => {
    expect(twoInitials(name, 'en-US')).toBe(initials);
  });

  it('upper-cases by the locale: a Turkish i keeps its dot', () => {
    expect(initialOf('ilke', 'tr-TR')).toBe('İ');
    expect(initialOf('ilke', 'en-US')).toBe('I');
  });

  it.each([
    [0, null],
    [-2, null],
    [7, '7'],
    [99, '99'],
    [100, '99+'],
  ])('a badge of %d reads %j', (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it('keeps a menu inside the window', () => {
    const viewport = { width: 800, height: 600 };
    const size = { width: 212, height: 96 };
    expect(placeMenu({ x: 100, y: 100 }, size, viewport)).toEqual({ x: 100, y: 100 });
    expect(placeMenu({ x: 790, y: 590 }, size, viewport)).toEqual({ x: 800 - 212 - 8, y: 600 - 96 - 8 });
    expect(placeMenu({ x: -20, y: -5 }, size, viewport)).toEqual({ x: 8, y: 8 });
  });
});

describe('ConfirmDialog with a typed name', () => {
  it.each([
    ['Deep Circuit', true],
    ['  Deep Circuit  ', true],
    ['deep circuit', false],
    ['Deep  Circuit', false],
    ['Deep Circuit.', false],
  ])('%j confirms: %s', (typed, ok) => {
    expect(typedTextMatches(typed, 'Deep Circuit')).toBe(ok);
  });

  it('enables the action only for the exact name, confirms with Enter and stays open when it fails', async () => {
    let fail = true;
    const onConfirm = vi.fn(() => (fail ? Promise.reject(new Error('no')) : Promise.resolve()));
    const onClose = vi.fn();
    render(
      <ConfirmDialog
        kicker="Server"
        title="Delete confirmation"
        body="Type the name"
        confirmLabel="Delete server"
        busyLabel="Processing..."
        danger
        typed={{ expected: 'Deep Circuit', label: 'Confirmation text', hint: 'Type Deep Circuit exactly' }}
        onConfirm={onConfirm}
        onClose={onClose}
      />,
    );
    const field = screen.getByLabelText('Confirmation text');
    const button = screen.getByRole('button', { name: 'Delete server' }) as HTMLButtonElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'deep circuit' } });
    expect(button.disabled).toBe(true);
    fireEvent.submit(field.closest('form')!);
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'Deep Circuit ' } });
    expect(button.disabled).toBe(false);
    fireEvent.submit(field.closest('form')!);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(await screen.findByRole('button', { name: 'Delete server' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    fail = false;
    fireEvent.submit(field.closest('form')!);
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });
});

describe('Menu', () => {
  const entries = (onSelect: () => void) => [
    { key: 'a', label: 'Server settings', onSelect, disabled: true, hint: 'Not yet' },
    { key: 'b', label: 'Leave server', onSelect, danger: true },
    { key: 'c', label: 'Other', onSelect },
  ];

  it('moves between the usable entries with the arrow keys, chooses with a click and closes', () => {
    const onSelect = vi.fn();
    const onClose = vi.fn();
    render(<Menu label="Deep Circuit" entries={entries(onSelect)} at={{ x: 10, y: 10 }} onClose={onClose} />);
    const menu = screen.getByRole('menu', { name: 'Deep Circuit' });
    expect(document.activeElement?.textContent).toBe('Leave server');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Other');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Leave server');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Server settings' }));
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Leave server' }));
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalled();
  });

  it('opens a submenu with the right arrow, moves inside it, goes back with the left arrow, and a choice closes all', () => {
    const chosen: string[] = [];
    const onClose = vi.fn();
    const pick = (name: string) => () => chosen.push(name);
    render(
      <Menu
        label="Member"
        entries={[
          { key: 'profile', label: 'Open profile', onSelect: pick('profile') },
          {
            key: 'move',
            label: 'Move to',
            onSelect: pick('never'),
            submenu: [
              { key: 'lounge', label: 'Lounge', onSelect: pick('lounge') },
              { key: 'gaming', label: 'Gaming', onSelect: pick('gaming') },
            ],
          },
        ]}
        at={{ x: 10, y: 10 }}
        onClose={onClose}
      />,
    );
    const menu = screen.getByRole('menu', { name: 'Member' });
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Move to');
    fireEvent.keyDown(menu, { key: 'ArrowRight' });
    const submenu = screen.getByRole('menu', { name: 'Move to' });
    expect(screen.getByRole('menuitem', { name: 'Move to' }).getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement?.textContent).toBe('Lounge');
    fireEvent.keyDown(submenu, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('Gaming');
    fireEvent.keyDown(submenu, { key: 'ArrowLeft' });
    expect(screen.queryByRole('menu', { name: 'Move to' })).toBeNull();
    expect(document.activeElement?.textContent).toBe('Move to');
    // A click opens it too; a press inside the submenu does not close the menu.
    fireEvent.click(screen.getByRole('menuitem', { name: 'Move to' }));
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Gaming' }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Gaming' }));
    expect(chosen).toEqual(['gaming']);
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
    ['a press outside', () => fireEvent.mouseDown(document.body)],
    ['a resize', () => fireEvent(window, new Event('resize'))],
    ['a blur of the window', () => fireEvent(window, new Event('blur'))],
  ])('closes on %s', (_what, act) => {
    const onClose = vi.fn();
    render(<Menu label="m" entries={entries(() => {})} at={{ x: 0, y: 0 }} onClose={onClose} />);
    act();
    expect(onClose).toHaveBeenCalled();
  });

  it('closes on a scroll only when asked to', () => {
    const onClose = vi.fn();
    const { unmount } = render(<Menu label="m" entries={entries(() => {})} at={{ x: 0, y: 0 }} onClose={onClose} />);
    fireEvent.scroll(window);
    expect(onClose).not.toHaveBeenCalled();
    unmount();
    render(<Menu label="m" entries={entries(() => {})} at={{ x: 0, y: 0 }} closeOnScroll onClose={onClose} />);
    fireEvent.scroll(window);
    expect(onClose).toHaveBeenCalled();
  });

  it('closes on a scroll of the column that holds its opener, not of a list elsewhere', () => {
    const column = document.createElement('div');
    const opener = document.createElement('button');
    const elsewhere = document.createElement('div');
    column.append(opener);
    document.body.append(column, elsewhere);
    opener.focus();
    const onClose = vi.fn();
    render(<Menu label="m" entries={entries(() => {})} at={{ x: 0, y: 0 }} closeOnScroll onClose={onClose} />);
    fireEvent.scroll(elsewhere);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.scroll(column);
    expect(onClose).toHaveBeenCalled();
    column.remove();
    elsewhere.remove();
  });
});
