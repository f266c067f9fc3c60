import { afterEach, describe, expect, it } from 'vitest';
import { installInputGuards, isBlockedShortcut } from './inputGuards';

const none = { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };

describe('blocked shortcuts', () => {
  it.each([
    ['Ctrl+R', { key: 'r', ctrlKey: true }, true],
    ['Cmd+R', { key: 'r', metaKey: true }, true],
    ['Ctrl+Shift+R', { key: 'R', ctrlKey: true, shiftKey: true }, true],
    ['F5', { key: 'F5' }, true],
    ['F12', { key: 'F12' }, true],
    ['Cmd+Alt+I', { key: 'i', metaKey: true, altKey: true }, true],
    ['Ctrl+Shift+I', { key: 'I', ctrlKey: true, shiftKey: true }, true],
    ['Ctrl+Shift+J', { key: 'J', ctrlKey: true, shiftKey: true }, true],
    ['Ctrl+U', { key: 'u', ctrlKey: true }, true],
    ['Cmd+U', { key: 'u', metaKey: true }, true],
    ['plain r', { key: 'r' }, false],
    ['Ctrl+I (italic)', { key: 'i', ctrlKey: true }, false],
    ['Ctrl+C', { key: 'c', ctrlKey: true }, false],
    ['Shift+J', { key: 'J', shiftKey: true }, false],
    ['F6', { key: 'F6' }, false],
  ])('%s', (_name, keys, blocked) => {
    expect(isBlockedShortcut({ ...none, ...keys })).toBe(blocked);
  });
});

describe('installed guards', () => {
  let remove: (() => void) | null = null;
  afterEach(() => {
    remove?.();
    document.body.innerHTML = '';
  });

  function contextMenuOn(el: Element): boolean {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it('suppresses the context menu except on editable text', () => {
    remove = installInputGuards();
    document.body.innerHTML =
      '<div id="plain"><span id="inner">x</span></div><input id="in"><textarea id="ta"></textarea>' +
      '<div contenteditable="true"><b id="rich">x</b></div><div contenteditable="false" id="off">x</div>';
    const byId = (id: string) => document.getElementById(id)!;
    expect(contextMenuOn(byId('inner'))).toBe(true);
    expect(contextMenuOn(byId('in'))).toBe(false);
    expect(contextMenuOn(byId('ta'))).toBe(false);
    expect(contextMenuOn(byId('rich'))).toBe(false);
    expect(contextMenuOn(byId('off'))).toBe(true);
  });

  it('swallows reload keys and leaves others, and can be removed', () => {
    remove = installInputGuards();
    const press = (init: KeyboardEventInit) => {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press({ key: 'F5' })).toBe(true);
    expect(press({ key: 'a' })).toBe(false);
    remove();
    remove = null;
    expect(press({ key: 'F5' })).toBe(false);
  });
});
