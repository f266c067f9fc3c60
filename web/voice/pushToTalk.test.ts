import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { usePreferencesStore } from '../core/preferences/store';
import { installFakeBridge, type FakeBridge } from '../desktop/testing/fakeBridge';
import { initPushToTalk, resetPushToTalkShortcut, syncPushToTalkRegistration } from './pushToTalk';
import { useVoiceStore } from './voiceStore';
import { installAppVoice } from './testing/installVoice';

type Channel = { onmessage: (message: unknown) => void };

const prefs = () => usePreferencesStore.getState();
const status = () => [prefs().pushToTalkRegistrationStatus, prefs().pushToTalkRegistrationError];
const held = () => useVoiceStore.getState().pushToTalkPressed;

let bridge: FakeBridge;
/** Shortcuts the fake host holds, with their channels. */
let grabbed: Map<string, Channel>;
/** Shortcuts another program holds. */
let taken: Set<string>;
let stop: (() => Promise<void>) | null = null;
/** Register calls wait for this when set, to let a test change the preferences mid-flight. */
let gate: Promise<void> | null = null;

const press = (shortcut: string, state: 'Pressed' | 'Released') => grabbed.get(shortcut)?.onmessage({ shortcut, state, id: 1 });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let uninstallVoice = () => {};

beforeEach(() => {
  uninstallVoice = installAppVoice();
  bridge = installFakeBridge();
  grabbed = new Map();
  taken = new Set();
  gate = null;
  bridge.handle('plugin:global-shortcut|register', async (args) => {
    const [shortcut] = args?.shortcuts as string[];
    if (gate) await gate;
    if (taken.has(shortcut)) throw `The shortcut "${shortcut}" is already taken by another application`;
    grabbed.set(shortcut, args?.handler as Channel);
    return null;
  });
  bridge.handle('plugin:global-shortcut|unregister', (args) => {
    for (const shortcut of args?.shortcuts as string[]) grabbed.delete(shortcut);
    return null;
  });
  prefs().setVoiceActivationMode('push-to-talk');
  prefs().setPushToTalkShortcut('Alt+Shift+V');
  prefs().setPushToTalkRegistrationState('idle');
  useVoiceStore.getState().resetAll();
});

afterEach(async () => {
  await stop?.();
  stop = null;
  uninstallVoice();
  bridge.remove();
  prefs().setVoiceActivationMode('open-mic');
});

describe('registration follows the preferences', () => {
  it('registers the shortcut; press and release reach the engine; other shortcuts are ignored', async () => {
    stop = await initPushToTalk();
    expect(status()).toEqual(['registered', null]);
    expect([...grabbed.keys()]).toEqual(['Alt+Shift+V']);
    press('Alt+Shift+V', 'Pressed');
    expect(held()).toBe(true);
    grabbed.get('Alt+Shift+V')?.onmessage({ shortcut: 'Alt+Shift+K', state: 'Released', id: 2 });
    expect(held()).toBe(true);
    press('Alt+Shift+V', 'Released');
    expect(held()).toBe(false);
  });

  it('a new shortcut replaces the old one; switching to open mic releases a held key and the grab', async () => {
    stop = await initPushToTalk();
    press('Alt+Shift+V', 'Pressed');
    prefs().setPushToTalkShortcut('CommandOrControl+K');
    await syncPushToTalkRegistration();
    expect([...grabbed.keys()]).toEqual(['CommandOrControl+K']);
    expect(held()).toBe(false);
    press('CommandOrControl+K', 'Pressed');
    expect(held()).toBe(true);
    prefs().setVoiceActivationMode('open-mic');
    await syncPushToTalkRegistration();
    expect(held()).toBe(false);
    expect(grabbed.size).toBe(0);
    expect(status()).toEqual(['idle', null]);
  });

  it('changing the shortcut while a registration is in flight ends with exactly the new one registered', async () => {
    let open!: () => void;
    gate = new Promise((resolve) => (open = resolve));
    const starting = initPushToTalk();
    await settle();
    prefs().setPushToTalkShortcut('F8');
    prefs().setPushToTalkShortcut('F9');
    open();
    stop = await starting;
    await syncPushToTalkRegistration();
    expect([...grabbed.keys()]).toEqual(['F9']);
    expect(status()).toEqual(['registered', null]);
    const registers = bridge.calls.filter((call) => call.command === 'plugin:global-shortcut|register');
    expect(registers.length).toBeLessThanOrEqual(2);
  });

  it('a shortcut another program holds is an error, and the microphone stays closed', async () => {
    taken.add('Alt+Shift+V');
    stop = await initPushToTalk();
    expect(status()).toEqual(['error', 'The shortcut could not be registered. Another app may already be using it.']);
    expect(held()).toBe(false);
  });

  it('without an X session the error says why', async () => {
    bridge.handle('plugin:global-shortcut|register', () => {
      throw 'No X11 display: system-wide shortcuts need an X11 session';
    });
    stop = await initPushToTalk();
    expect(status()[0]).toBe('error');
    expect(status()[1]).toMatch(/X11/);
  });

  it('an empty shortcut asks for one and releases the grab', async () => {
    stop = await initPushToTalk();
    press('Alt+Shift+V', 'Pressed');
    prefs().setPushToTalkShortcut('   ');
    await syncPushToTalkRegistration();
    expect(status()).toEqual(['error', 'Choose a shortcut for push-to-talk.']);
    expect(grabbed.size).toBe(0);
    expect(held()).toBe(false);
  });

  it('the default comes back with "Use default"', async () => {
    prefs().setPushToTalkShortcut('F2');
    stop = await initPushToTalk();
    await resetPushToTalkShortcut();
    expect(prefs().pushToTalkShortcut).toBe('Alt+Shift+V');
    expect([...grabbed.keys()]).toEqual(['Alt+Shift+V']);
  });

  it('sign-out releases the key, the grab and the status; late events do not key the microphone', async () => {
    const stopping = await initPushToTalk();
    const channel = grabbed.get('Alt+Shift+V');
    press('Alt+Shift+V', 'Pressed');
    await stopping();
    expect(held()).toBe(false);
    expect(grabbed.size).toBe(0);
    expect(status()).toEqual(['idle', null]);
    channel?.onmessage({ shortcut: 'Alt+Shift+V', state: 'Pressed', id: 3 });
    expect(held()).toBe(false);
    // Preference changes after sign-out register nothing.
    prefs().setPushToTalkShortcut('F4');
    await settle();
    expect(grabbed.size).toBe(0);
  });
});

describe('outside the desktop host', () => {
  it('is unsupported with its explanation, and idle again after the stop', async () => {
    bridge.remove();
    stop = await initPushToTalk();
    expect(status()).toEqual(['unsupported', 'Global push-to-talk only works in the desktop app.']);
    await stop();
    stop = null;
    expect(status()).toEqual(['idle', null]);
  });
});
