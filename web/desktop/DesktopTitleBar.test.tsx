import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WINDOW_RESIZED_EVENT } from './bridge';
import { DesktopTitleBar } from './DesktopTitleBar';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

describe('DesktopTitleBar in the host', () => {
  let bridge: FakeBridge;
  let maximized: boolean;

  beforeEach(() => {
    bridge = installFakeBridge();
    maximized = false;
    bridge.handle('plugin:window|is_maximized', () => maximized);
    bridge.handle('plugin:window|toggle_maximize', () => {
      maximized = !maximized;
      return null;
    });
    bridge.handle('plugin:window|start_dragging', () => null);
    bridge.handle('plugin:window|close', () => null);
  });
  afterEach(() => {
    cleanup();
    bridge.remove();
  });

  const drags = () => bridge.calls.filter((c) => c.command === 'plugin:window|start_dragging').length;

  it.each([
    ['3 px right and 3 px down', 3, 3, 0, 0],
    ['4 px right', 4, 0, 0, 1],
    ['4 px up', 0, -4, 0, 1],
    ['secondary button', 10, 10, 2, 0],
  ])('a press and a move of %s', (_name, dx, dy, button, expected) => {
    const { container } = render(<DesktopTitleBar />);
    const drag = container.querySelector('.desktop-titlebar-drag')!;
    fireEvent.mouseDown(drag, { button, clientX: 100, clientY: 10 });
    fireEvent.mouseMove(drag, { buttons: button === 0 ? 1 : 2, clientX: 100 + dx, clientY: 10 + dy });
    expect(drags()).toBe(expected);
    // Once a drag has started, further moves of the same press start no second one.
    fireEvent.mouseMove(drag, { buttons: button === 0 ? 1 : 2, clientX: 100 + dx * 3, clientY: 10 + dy * 3 });
    if (expected) expect(drags()).toBe(1);
  });

  it('drags on a quick move that has left the bar, and the press selects no page text', () => {
    const { container } = render(
      <>
        <DesktopTitleBar />
        <p className="below">Member list</p>
      </>,
    );
    const drag = container.querySelector('.desktop-titlebar-drag')!;
    const press = fireEvent.mouseDown(drag, { button: 0, clientX: 100, clientY: 10 });
    expect(press).toBe(false);
    // The pointer is already over the page when the first move arrives.
    fireEvent.mouseLeave(drag);
    fireEvent.mouseMove(container.querySelector('.below')!, { buttons: 1, clientX: 160, clientY: 240 });
    expect(drags()).toBe(1);
  });

  it('starts nothing after the button was released, wherever the pointer goes', () => {
    const { container } = render(<DesktopTitleBar />);
    const drag = container.querySelector('.desktop-titlebar-drag')!;
    fireEvent.mouseDown(drag, { button: 0, clientX: 100, clientY: 10 });
    fireEvent.mouseUp(document.body, { button: 0 });
    fireEvent.mouseMove(document.body, { buttons: 0, clientX: 200, clientY: 200 });
    fireEvent.mouseMove(document.body, { buttons: 1, clientX: 300, clientY: 300 });
    expect(drags()).toBe(0);
  });

  it('toggles maximise on double click and follows resize events', async () => {
    const { container } = render(<DesktopTitleBar />);
    await screen.findByRole('button', { name: 'Büyüt' });
    fireEvent.doubleClick(container.querySelector('.desktop-titlebar-drag')!);
    const restore = await screen.findByRole('button', { name: 'Eski boyuta getir' });
    expect(restore.querySelector('.desktop-titlebar-glyph.is-restore')).not.toBeNull();
    maximized = false;
    await act(async () => bridge.emit(WINDOW_RESIZED_EVENT, null));
    await screen.findByRole('button', { name: 'Büyüt' });
    fireEvent.click(screen.getByRole('button', { name: 'Kapat' }));
    expect(bridge.calls.at(-1)?.command).toBe('plugin:window|close');
  });
});

describe('DesktopTitleBar in a browser', () => {
  afterEach(cleanup);
  it('shows only the brand and an inert drag area', () => {
    const { container } = render(<DesktopTitleBar />);
    expect(container.querySelector('.desktop-titlebar-copy')?.textContent).toBe('Vesmaro');
    expect(screen.queryAllByRole('button')).toHaveLength(0);
    expect(container.querySelector('.desktop-titlebar-drag')).not.toBeNull();
    vi.restoreAllMocks();
  });
});
