import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState, type ReactNode } from 'react';
import { tabStops, useFocusScope, type FocusScopeOptions } from './useFocusScope';

afterEach(cleanup);

function Layer({ name, options, children }: { name: string; options?: FocusScopeOptions; children: ReactNode }) {
  const root = useRef<HTMLDivElement>(null);
  useFocusScope(root, options);
  return (
    <div ref={root} tabIndex={-1} data-testid={name}>
      {children}
    </div>
  );
}

const press = (key: string, shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key, shiftKey });
const focused = () => document.activeElement?.textContent;

describe('focus scope', () => {
  it('wraps Tab over the stops a person can reach, skipping hidden, disabled and taken-out ones', () => {
    render(
      <Layer name="outer">
        <button tabIndex={-1}>out of order</button>
        <button style={{ display: 'none' }}>not drawn</button>
        <button>first</button>
        <div hidden>
          <input aria-label="hidden field" />
        </div>
        <input aria-label="field" />
        <button>last</button>
        <button disabled>disabled</button>
      </Layer>,
    );
    expect(tabStops(screen.getByTestId('outer')).map((el) => el.textContent || el.getAttribute('aria-label'))).toEqual([
      'first',
      'field',
      'last',
    ]);
    expect(focused()).toBe('first');
    press('Tab', true);
    expect(focused()).toBe('last');
    press('Tab');
    expect(focused()).toBe('first');
  });

  it('lets only the newest layer answer Escape and Tab, then gives focus back to whoever opened each', () => {
    const closeOuter = vi.fn();
    function Stack() {
      const [inner, setInner] = useState(false);
      return (
        <Layer name="outer" options={{ onEscape: closeOuter }}>
          <button onClick={() => setInner(true)}>open inner</button>
          <button>outer last</button>
          {inner ? (
            <Layer name="inner" options={{ onEscape: () => setInner(false) }}>
              <button>inner only</button>
            </Layer>
          ) : null}
        </Layer>
      );
    }
    render(<Stack />);
    const opener = screen.getByText('open inner');
    expect(document.activeElement).toBe(opener);
    fireEvent.click(opener);
    expect(focused()).toBe('inner only');
    press('Tab');
    expect(focused()).toBe('inner only');
    press('Escape');
    expect(screen.queryByTestId('inner')).toBeNull();
    expect(closeOuter).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
    press('Escape');
    expect(closeOuter).toHaveBeenCalledOnce();
  });

  it('leaves focus where the person put it outside the layer, and Escape alone without a handler', () => {
    function Host() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button onClick={() => setOpen(false)}>elsewhere</button>
          {open ? (
            <Layer name="layer">
              <button>inside</button>
            </Layer>
          ) : null}
        </>
      );
    }
    const onKey = vi.fn();
    document.addEventListener('keydown', onKey);
    render(<Host />);
    press('Escape');
    expect(onKey).toHaveBeenCalledOnce();
    expect(screen.getByTestId('layer')).toBeTruthy();
    const elsewhere = screen.getByText('elsewhere');
    elsewhere.focus();
    fireEvent.click(elsewhere);
    expect(screen.queryByTestId('layer')).toBeNull();
    expect(document.activeElement).toBe(elsewhere);
    document.removeEventListener('keydown', onKey);
  });

  it('moves focus in only once the layer is ready, to the marked element', () => {
    function Late({ ready }: { ready: boolean }) {
      return (
        <Layer name="late" options={{ ready }}>
          <button>close</button>
          <button data-autofocus>marked</button>
        </Layer>
      );
    }
    const { rerender } = render(<Late ready={false} />);
    expect(document.activeElement).toBe(document.body);
    rerender(<Late ready />);
    expect(focused()).toBe('marked');
  });
});
