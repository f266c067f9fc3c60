// Push-to-talk: the system-wide shortcut registered with the desktop host while the user is signed in, and
// its presses and releases handed to the voice engine. Registration follows the voice activation mode and
// the shortcut in the preferences; its outcome is the preferences' registration status and error.
//
// A held key must never leave the microphone open: every path that ends the registration (mode switch,
// empty shortcut, a refusal, a replaced shortcut, sign-out) releases the held state first.
import { t } from '../core/i18n';
import { usePreferencesStore, type PreferencesStore } from '../core/preferences/store';
import { voiceEngine } from '../core/calls/voiceEngine';
import { createChannel, invoke, isDesktopHost } from '../desktop/bridge';
import { DEFAULT_PUSH_TO_TALK_SHORTCUT } from './shortcut';
import { warnFailure } from '../core/diagnostics';

const REGISTER = 'plugin:global-shortcut|register';
const UNREGISTER = 'plugin:global-shortcut|unregister';

/** What the host sends on the channel for each press and release of a registered shortcut. */
interface ShortcutEvent {
  shortcut?: unknown;
  state?: unknown;
}

interface RegistrationState {
  /** The shortcut the host holds for this page, or null. */
  registered: string | null;
  /** Whether the registered shortcut is held down now. */
  held: boolean;
  running: Promise<void> | null;
  rerun: boolean;
  /** Between `initPushToTalk` and its stop: outside that time every pass releases the shortcut. */
  started: boolean;
}

const registration: RegistrationState = { registered: null, held: false, running: null, rerun: false, started: false };

const preferences = () => usePreferencesStore.getState();

function setActive(pressed: boolean): void {
  registration.held = pressed;
  const failed = (error: unknown) => warnFailure('[voice] push-to-talk input failed', error);
  try {
    voiceEngine().setPushToTalkActive(pressed).catch(failed);
  } catch (error) {
    failed(error);
  }
}

/** Releases the held state, if any: nothing may keep the microphone keyed once the key can no longer be seen. */
function releaseHeld(): void {
  setActive(false);
}

/** The text shown for a refusal of the host: why, where the host says it has no X session to grab keys on. */
function refusalText(error: unknown): string {
  const reason = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
  return /no x11 display/i.test(reason) ? t('pushToTalk.noX11Session') : t('pushToTalk.registerFailed');
}

/** Forgets the registered shortcut, then asks the host to release it; never fails. */
export async function unregisterPushToTalk(): Promise<void> {
  const shortcut = registration.registered;
  if (shortcut === null) return;
  registration.registered = null;
  if (registration.held) releaseHeld();
  try {
    await invoke(UNREGISTER, { shortcuts: [shortcut] });
  } catch (error) {
    warnFailure('[voice] push-to-talk unregister failed', error);
  }
}

async function registerShortcut(shortcut: string): Promise<void> {
  const channel = createChannel<ShortcutEvent>((event) => {
    // Events of a shortcut this page no longer holds only confirm a release.
    if (event?.shortcut !== shortcut || registration.registered !== shortcut) {
      if (event?.shortcut === shortcut && registration.held) releaseHeld();
      return;
    }
    setActive(event.state === 'Pressed');
  });
  await invoke(REGISTER, { shortcuts: [shortcut], handler: channel });
}

async function reconcileOnce(): Promise<void> {
  registration.rerun = false;
  const { voiceActivationMode, pushToTalkShortcut, setPushToTalkRegistrationState } = preferences();
  const shortcut = pushToTalkShortcut.trim();
  if (!registration.started || voiceActivationMode !== 'push-to-talk') {
    await unregisterPushToTalk();
    releaseHeld();
    setPushToTalkRegistrationState('idle');
    return;
  }
  if (shortcut === '') {
    await unregisterPushToTalk();
    releaseHeld();
    setPushToTalkRegistrationState('error', t('pushToTalk.shortcutRequired'));
    return;
  }
  if (registration.registered === shortcut) {
    setPushToTalkRegistrationState('registered');
    return;
  }
  await unregisterPushToTalk();
  try {
    await registerShortcut(shortcut);
    registration.registered = shortcut;
    preferences().setPushToTalkRegistrationState('registered');
    // Stopped or changed while the host was answering: the next pass releases or replaces it.
    if (!registration.started || preferences().pushToTalkShortcut.trim() !== shortcut) registration.rerun = true;
  } catch (error) {
    warnFailure('[voice] push-to-talk register failed', error);
    registration.registered = null;
    releaseHeld();
    preferences().setPushToTalkRegistrationState('error', refusalText(error));
  }
}

/**
 * Makes the host registration match the preferences. A call while one runs asks that one for one more pass
 * with the latest preferences and shares its outcome.
 */
export function syncPushToTalkRegistration(): Promise<void> {
  if (registration.running) {
    registration.rerun = true;
    return registration.running;
  }
  const run = (async () => {
    try {
      do await reconcileOnce();
      while (registration.rerun);
    } finally {
      registration.running = null;
    }
  })();
  registration.running = run;
  return run;
}

/** Back to the default shortcut, registered at once. */
export function resetPushToTalkShortcut(): Promise<void> {
  preferences().setPushToTalkShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT);
  return syncPushToTalkRegistration();
}

/**
 * Starts push-to-talk for a signed-in user; resolves with the stop operation for sign-out. Outside the
 * desktop host the status says it is desktop-only.
 */
export async function initPushToTalk(): Promise<() => Promise<void>> {
  if (!isDesktopHost()) {
    preferences().setPushToTalkRegistrationState('unsupported', t('pushToTalk.desktopOnly'));
    return async () => preferences().setPushToTalkRegistrationState('idle');
  }
  registration.started = true;
  const unsubscribe = usePreferencesStore.subscribe((next: PreferencesStore, previous: PreferencesStore) => {
    if (next.voiceActivationMode !== previous.voiceActivationMode || next.pushToTalkShortcut !== previous.pushToTalkShortcut) {
      void syncPushToTalkRegistration();
    }
  });
  await syncPushToTalkRegistration();
  return async () => {
    unsubscribe();
    registration.started = false;
    releaseHeld();
    await syncPushToTalkRegistration();
  };
}

/** Whether the registered shortcut is held now (for tests and the benchmark). */
export function pushToTalkHeld(): boolean {
  return registration.held;
}
