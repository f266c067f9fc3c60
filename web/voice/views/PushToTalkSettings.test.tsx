import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { usePreferencesStore } from '../../core/preferences/store';
import { installAppVoice } from '../testing/installVoice';
import { useVoiceStore } from '../voiceStore';
import { AudioSettingsPanel } from './AudioSettingsPanel';

const prefs = () => usePreferencesStore.getState();
let uninstall = () => {};
/** Key presses that reach the page behind the capture (the settings dialog's Escape, for one). */
let behind: string[] = [];
const listener = (event: KeyboardEvent) => behind.push(event.key);

beforeEach(() => {
  uninstall = installAppVoice();
  prefs().setVoiceActivationMode('push-to-talk');
  prefs().setPushToTalkShortcut('Alt+Shift+V');
  prefs().setPushToTalkRegistrationState('idle');
  behind = [];
  document.addEventListener('keydown', listener);
});

afterEach(() => {
  cleanup();
  document.removeEventListener('keydown', listener);
  prefs().setVoiceActivationMode('open-mic');
  uninstall();
});

const captureButton = () => screen.getByRole('button', { name: 'Push-to-talk shortcut' });
const key = (init: KeyboardEventInit) => fireEvent.keyDown(document.body, init);

describe('capturing a push-to-talk shortcut', () => {
  it('a modifier alone asks for more and keeps capturing; the next combination is stored in the fixed order', () => {
    render(<AudioSettingsPanel />);
    fireEvent.click(captureButton());
    expect(captureButton().classList.contains('is-active')).toBe(true);
    expect(screen.getByText('Press the key combination now...')).toBeTruthy();
    key({ key: 'Shift', shiftKey: true });
    expect(screen.getByText('You need to add a primary key too.')).toBeTruthy();
    expect(captureButton().classList.contains('is-active')).toBe(true);
    key({ key: 'K', shiftKey: true, altKey: true });
    expect(prefs().pushToTalkShortcut).toBe('Alt+Shift+K');
    expect(captureButton().classList.contains('is-active')).toBe(false);
    expect(screen.queryByText('You need to add a primary key too.')).toBeNull();
    expect(screen.getByText('Alt + Shift + K')).toBeTruthy();
    // Nothing behind the capture saw those keys.
    expect(behind).toEqual([]);
  });

  it('Escape cancels without changing the shortcut and without closing what is behind; an unsupported key says so', () => {
    render(<AudioSettingsPanel />);
    fireEvent.click(captureButton());
    key({ key: 'ä' });
    expect(screen.getByText('This key is not supported as a global shortcut.')).toBeTruthy();
    key({ key: 'Escape' });
    expect(screen.getByText('Shortcut capture cancelled.')).toBeTruthy();
    expect(captureButton().classList.contains('is-active')).toBe(false);
    expect(prefs().pushToTalkShortcut).toBe('Alt+Shift+V');
    expect(behind).toEqual([]);
    // Out of capture, keys go where they always go.
    key({ key: 'Escape' });
    expect(behind).toEqual(['Escape']);
  });

  it('focus moving away ends the capture; open mic hides the shortcut and its error', () => {
    render(<AudioSettingsPanel />);
    fireEvent.click(captureButton());
    fireEvent.blur(captureButton());
    expect(captureButton().classList.contains('is-active')).toBe(false);
    key({ key: 'J' });
    expect(prefs().pushToTalkShortcut).toBe('Alt+Shift+V');
    fireEvent.click(screen.getByRole('button', { name: 'Open mic' }));
    expect(screen.queryByRole('button', { name: 'Push-to-talk shortcut' })).toBeNull();
  });

  it('shows the registration outcome and the held key', () => {
    render(<AudioSettingsPanel />);
    act(() => prefs().setPushToTalkRegistrationState('unsupported', 'Global push-to-talk only works in the desktop app.'));
    expect(screen.getByText('Global push-to-talk only works in the desktop app.')).toBeTruthy();
    act(() => prefs().setPushToTalkRegistrationState('registered'));
    expect(screen.getByText('The shortcut is registered in the desktop app.')).toBeTruthy();
    act(() => useVoiceStore.getState().setPushToTalkPressed(true));
    expect(screen.getByText('Shortcut held: your microphone is keyed.')).toBeTruthy();
    act(() => useVoiceStore.getState().setPushToTalkPressed(false));
    expect(screen.queryByText('Shortcut held: your microphone is keyed.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Use default' }));
    expect(screen.getByText('Default shortcut: Alt + Shift + V.')).toBeTruthy();
  });
});
