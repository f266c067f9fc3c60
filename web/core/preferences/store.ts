import { createStore, useStore } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { deviceStorage } from '../deviceStorage';

// Per-device choices, kept in local storage under one item. Nothing here is
// sent to the service and signing out leaves it alone.

export type LocalePreference = 'system' | 'tr' | 'en';
export type VoiceActivationMode = 'open-mic' | 'push-to-talk';
export type PushToTalkRegistrationStatus = 'idle' | 'registered' | 'error' | 'unsupported';

export interface PersistedPreferences {
  localePreference: LocalePreference;
  micDeviceId: string | null;
  outputDeviceId: string | null;
  noiseSuppressionEnabled: boolean;
  inputGain: number;
  outputVolume: number;
  localMutedUsersByServer: Record<string, string[]>;
  memberVolumesByServer: Record<string, Record<string, number>>;
  voiceActivationMode: VoiceActivationMode;
  pushToTalkShortcut: string;
}

export interface PreferencesState extends PersistedPreferences {
  pushToTalkRegistrationStatus: PushToTalkRegistrationStatus;
  pushToTalkRegistrationError: string | null;
}

export interface PreferencesActions {
  setLocalePreference: (preference: LocalePreference) => void;
  setMicDeviceId: (deviceId: string | null) => void;
  setOutputDeviceId: (deviceId: string | null) => void;
  setNoiseSuppressionEnabled: (enabled: boolean) => void;
  setInputGain: (gain: number) => void;
  setOutputVolume: (volume: number) => void;
  setMemberLocallyMuted: (serverId: string, userId: string, muted: boolean) => void;
  setMemberVolume: (serverId: string, userId: string, volume: number) => void;
  setVoiceActivationMode: (mode: VoiceActivationMode) => void;
  setPushToTalkShortcut: (shortcut: string) => void;
  setPushToTalkRegistrationState: (status: PushToTalkRegistrationStatus, error?: string | null) => void;
}

export type PreferencesStore = PreferencesState & PreferencesActions;

export const PREFERENCES_STORAGE_KEY = 'vesmaro-settings';
const STORAGE_VERSION = 0;

export const DEFAULT_PREFERENCES: Readonly<PreferencesState> = Object.freeze({
  localePreference: 'system',
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: 'open-mic',
  pushToTalkShortcut: 'Alt+Shift+V',
  pushToTalkRegistrationStatus: 'idle',
  pushToTalkRegistrationError: null,
});

const PERSISTED_FIELDS = [
  'localePreference',
  'micDeviceId',
  'outputDeviceId',
  'noiseSuppressionEnabled',
  'inputGain',
  'outputVolume',
  'localMutedUsersByServer',
  'memberVolumesByServer',
  'voiceActivationMode',
  'pushToTalkShortcut',
] as const satisfies readonly (keyof PersistedPreferences)[];

/** Finite numbers round half up and clamp to 0..200; anything else is 100. */
export function clampMemberVolume(volume: number): number {
  if (typeof volume !== 'number' || !Number.isFinite(volume)) return 100;
  return Math.min(200, Math.max(0, Math.floor(volume + 0.5)));
}

export function isMemberLocallyMuted(state: PersistedPreferences, serverId: string, userId: string): boolean {
  return state.localMutedUsersByServer[serverId]?.includes(userId) ?? false;
}

export function memberVolume(state: PersistedPreferences, serverId: string, userId: string): number {
  return state.memberVolumesByServer[serverId]?.[userId] ?? 100;
}

// ---- reading a stored item -------------------------------------------------
// The item may come from an older build, another program or a broken write, so
// every field is checked on its own and falls back to its default.

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function optionalId(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function percent(value: unknown, max: number, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(0, Math.round(value)));
}

function normaliseMutedUsers(value: unknown): Record<string, string[]> {
  if (!isPlainObject(value)) return {};
  const result: Record<string, string[]> = {};
  for (const [serverId, users] of Object.entries(value)) {
    if (!Array.isArray(users)) continue;
    const unique = [...new Set(users.filter((u): u is string => typeof u === 'string' && u !== ''))];
    if (unique.length > 0) result[serverId] = unique;
  }
  return result;
}

function normaliseMemberVolumes(value: unknown): Record<string, Record<string, number>> {
  if (!isPlainObject(value)) return {};
  const result: Record<string, Record<string, number>> = {};
  for (const [serverId, volumes] of Object.entries(value)) {
    if (!isPlainObject(volumes)) continue;
    const inner: Record<string, number> = {};
    for (const [userId, volume] of Object.entries(volumes)) {
      if (typeof volume !== 'number' || !Number.isFinite(volume)) continue;
      const clamped = clampMemberVolume(volume);
      if (clamped !== 100) inner[userId] = clamped;
    }
    if (Object.keys(inner).length > 0) result[serverId] = inner;
  }
  return result;
}

function normaliseStored(stored: Record<string, unknown>): PersistedPreferences {
  const d = DEFAULT_PREFERENCES;
  const has = (field: string) => Object.prototype.hasOwnProperty.call(stored, field);
  return {
    localePreference: oneOf(stored.localePreference, ['system', 'tr', 'en'], d.localePreference),
    micDeviceId: has('micDeviceId') ? optionalId(stored.micDeviceId) : d.micDeviceId,
    outputDeviceId: has('outputDeviceId') ? optionalId(stored.outputDeviceId) : d.outputDeviceId,
    noiseSuppressionEnabled:
      typeof stored.noiseSuppressionEnabled === 'boolean' ? stored.noiseSuppressionEnabled : d.noiseSuppressionEnabled,
    inputGain: percent(stored.inputGain, 200, d.inputGain),
    outputVolume: percent(stored.outputVolume, 100, d.outputVolume),
    localMutedUsersByServer: normaliseMutedUsers(stored.localMutedUsersByServer),
    memberVolumesByServer: normaliseMemberVolumes(stored.memberVolumesByServer),
    voiceActivationMode: oneOf(stored.voiceActivationMode, ['open-mic', 'push-to-talk'], d.voiceActivationMode),
    pushToTalkShortcut:
      typeof stored.pushToTalkShortcut === 'string' && stored.pushToTalkShortcut.trim() !== ''
        ? stored.pushToTalkShortcut
        : d.pushToTalkShortcut,
  };
}

function pickPersisted(state: PersistedPreferences): PersistedPreferences {
  const picked = {} as Record<string, unknown>;
  for (const field of PERSISTED_FIELDS) picked[field] = state[field];
  return picked as unknown as PersistedPreferences;
}

/**
 * The item as the persist middleware reads and writes it: JSON text of `{ state, version }`. Text that
 * does not parse reads as no item; an object without a version counts as an unknown version. Without
 * usable storage, or when it refuses a write, the store keeps working in memory and says so in the log.
 */
const preferencesStorage: PersistStorage<PersistedPreferences> = {
  getItem: (name) => {
    let parsed: unknown;
    try {
      const raw = deviceStorage()?.getItem(name) ?? null;
      if (raw === null) return null;
      parsed = JSON.parse(raw);
    } catch {
      return null;
    }
    if (!isPlainObject(parsed)) return null;
    return typeof parsed.version === 'number'
      ? (parsed as unknown as StorageValue<PersistedPreferences>)
      : { state: parsed.state as PersistedPreferences, version: Number.NaN };
  },
  setItem: (name, value) => {
    const storage = deviceStorage();
    if (!storage) {
      console.warn('[preferences] local storage unavailable; preferences kept in memory only');
      return;
    }
    try {
      storage.setItem(name, JSON.stringify(value));
    } catch (error) {
      console.warn('[preferences] could not write preferences', error);
    }
  },
  removeItem: (name) => {
    try {
      deviceStorage()?.removeItem(name);
    } catch {
      // nothing stored to remove
    }
  },
};

// ---- the store --------------------------------------------------------------

export function createPreferencesStore() {
  return createStore<PreferencesStore>()(
    persist<PreferencesStore, [], [], PersistedPreferences>(
      (set) => ({
        ...DEFAULT_PREFERENCES,
        setLocalePreference: (localePreference) => set({ localePreference }),
        setMicDeviceId: (micDeviceId) => set({ micDeviceId }),
        setOutputDeviceId: (outputDeviceId) => set({ outputDeviceId }),
        setNoiseSuppressionEnabled: (noiseSuppressionEnabled) => set({ noiseSuppressionEnabled }),
        setInputGain: (inputGain) => set({ inputGain }),
        setOutputVolume: (outputVolume) => set({ outputVolume }),
        setMemberLocallyMuted: (serverId, userId, muted) =>
          set((state) => {
            const current = state.localMutedUsersByServer[serverId] ?? [];
            const present = current.includes(userId);
            if (muted === present) return {};
            const next = muted ? [...current, userId] : current.filter((id) => id !== userId);
            const map = { ...state.localMutedUsersByServer };
            if (next.length > 0) map[serverId] = next;
            else delete map[serverId];
            return { localMutedUsersByServer: map };
          }),
        setMemberVolume: (serverId, userId, volume) =>
          set((state) => {
            const clamped = clampMemberVolume(volume);
            const inner = { ...(state.memberVolumesByServer[serverId] ?? {}) };
            if (clamped === 100) delete inner[userId];
            else inner[userId] = clamped;
            const map = { ...state.memberVolumesByServer };
            if (Object.keys(inner).length > 0) map[serverId] = inner;
            else delete map[serverId];
            return { memberVolumesByServer: map };
          }),
        setVoiceActivationMode: (voiceActivationMode) => set({ voiceActivationMode }),
        setPushToTalkShortcut: (pushToTalkShortcut) => set({ pushToTalkShortcut }),
        setPushToTalkRegistrationState: (pushToTalkRegistrationStatus, pushToTalkRegistrationError = null) =>
          set({ pushToTalkRegistrationStatus, pushToTalkRegistrationError }),
      }),
      {
        name: PREFERENCES_STORAGE_KEY,
        version: STORAGE_VERSION,
        storage: preferencesStorage,
        // Every action ends in a write of the ten persisted fields; the registration outcome never leaves memory.
        partialize: pickPersisted,
        // Read at creation (storage answers at once); each stored field is checked on its own.
        merge: (stored, current) => ({ ...current, ...normaliseStored(isPlainObject(stored) ? stored : {}) }),
      },
    ),
  );
}

export const preferencesStore = createPreferencesStore();

export function usePreferencesStore(): PreferencesStore;
export function usePreferencesStore<T>(selector: (state: PreferencesStore) => T): T;
export function usePreferencesStore<T>(selector?: (state: PreferencesStore) => T) {
  return useStore(preferencesStore, selector ?? ((state) => state as unknown as T));
}
usePreferencesStore.getState = preferencesStore.getState;
usePreferencesStore.setState = preferencesStore.setState;
usePreferencesStore.subscribe = preferencesStore.subscribe;
