import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPreferencesStore, isMemberLocallyMuted, memberVolume, PREFERENCES_STORAGE_KEY } from './store';

const DEFAULT_PERSISTED = {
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
};

function stored(): { state: Record<string, unknown>; version: number } {
  return JSON.parse(localStorage.getItem(PREFERENCES_STORAGE_KEY) ?? 'null');
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('loading', () => {
  it('starts from the defaults with empty storage', () => {
    const state = createPreferencesStore().getState();
    expect(state).toMatchObject({ ...DEFAULT_PERSISTED, pushToTalkRegistrationStatus: 'idle', pushToTalkRegistrationError: null });
  });

  it.each([
    {
      name: 'an item from a build without voiceActivationMode',
      item: { state: { ...DEFAULT_PERSISTED, voiceActivationMode: undefined, localePreference: 'en' }, version: 0 },
      expected: { ...DEFAULT_PERSISTED, localePreference: 'en' },
    },
    {
      name: 'foreign values, field by field',
      item: {
        state: {
          localePreference: 'de',
          micDeviceId: 42,
          outputDeviceId: 'speakers',
          noiseSuppressionEnabled: 'yes',
          inputGain: 900,
          outputVolume: 'loud',
          localMutedUsersByServer: { s1: ['u1', 'u1', 7], s2: [], s3: 'u4' },
          memberVolumesByServer: { s1: { u1: 250, u2: 100, u3: 'x' }, s2: { u9: 100 }, s3: null },
          voiceActivationMode: 'push-to-talk',
          pushToTalkShortcut: '',
          pushToTalkRegistrationStatus: 'registered',
        },
        version: 0,
      },
      expected: {
        ...DEFAULT_PERSISTED,
        outputDeviceId: 'speakers',
        inputGain: 200,
        localMutedUsersByServer: { s1: ['u1'] },
        memberVolumesByServer: { s1: { u1: 200 } },
        voiceActivationMode: 'push-to-talk',
      },
    },
    { name: 'text that is not JSON', item: '{"state":', expected: DEFAULT_PERSISTED },
    { name: 'JSON that is not an object', item: [1, 2], expected: DEFAULT_PERSISTED },
    { name: 'a state that is not an object', item: { state: 'x', version: 0 }, expected: DEFAULT_PERSISTED },
  ])('reads $name', ({ item, expected }) => {
    localStorage.setItem(PREFERENCES_STORAGE_KEY, typeof item === 'string' ? item : JSON.stringify(item));
    const state = createPreferencesStore().getState();
    expect(state).toMatchObject(expected);
    expect(state.pushToTalkRegistrationStatus).toBe('idle');
  });

  it.each([
    ['of another version', { state: { localePreference: 'en' }, version: 1 }],
    ['without a version', { state: { localePreference: 'en' } }],
  ])('keeps the defaults and says why for an item %s, and leaves the item alone', (_name, item) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify(item));
    expect(createPreferencesStore().getState().localePreference).toBe('system');
    expect(error).toHaveBeenCalledWith(expect.stringContaining("couldn't be migrated since no migrate function was provided"));
    expect(JSON.parse(localStorage.getItem(PREFERENCES_STORAGE_KEY)!)).toEqual(item);
  });
});

describe('actions', () => {
  it.each([
    { volume: 250, stored: 200 },
    { volume: -5, stored: 0 },
    { volume: 99.5, stored: undefined },
    { volume: 99.4, stored: 99 },
    { volume: 99.6, stored: undefined },
    { volume: 150.5, stored: 151 },
    { volume: Number.NaN, stored: undefined },
    { volume: Number.POSITIVE_INFINITY, stored: undefined },
  ])('setMemberVolume $volume stores $stored', ({ volume, stored: expected }) => {
    const store = createPreferencesStore();
    store.getState().setMemberVolume('s1', 'u0', 50);
    store.getState().setMemberVolume('s1', 'u1', volume);
    expect(store.getState().memberVolumesByServer.s1.u1).toBe(expected);
    expect(memberVolume(store.getState(), 's1', 'u1')).toBe(expected ?? 100);
  });

  it('removes a server whose last member volume returns to 100, replacing the maps', () => {
    const store = createPreferencesStore();
    store.getState().setMemberVolume('s1', 'u1', 40);
    store.getState().setMemberVolume('s2', 'u2', 60);
    const before = store.getState().memberVolumesByServer;
    const s2 = before.s2;

    store.getState().setMemberVolume('s1', 'u1', 100);

    const after = store.getState().memberVolumesByServer;
    expect(after).toEqual({ s2: { u2: 60 } });
    expect(after).not.toBe(before);
    expect(after.s2).toBe(s2);
  });

  it('keeps a muted list without duplicates and drops an emptied server', () => {
    const store = createPreferencesStore();
    const { setMemberLocallyMuted } = store.getState();
    setMemberLocallyMuted('s1', 'u1', true);
    setMemberLocallyMuted('s1', 'u2', true);
    const list = store.getState().localMutedUsersByServer.s1;
    setMemberLocallyMuted('s1', 'u1', true);
    expect(store.getState().localMutedUsersByServer.s1).toBe(list);
    expect(list).toEqual(['u1', 'u2']);

    setMemberLocallyMuted('s1', 'u1', false);
    expect(isMemberLocallyMuted(store.getState(), 's1', 'u1')).toBe(false);
    expect(list).toEqual(['u1', 'u2']);
    setMemberLocallyMuted('s1', 'u2', false);
    expect(store.getState().localMutedUsersByServer).toEqual({});
  });

  it('writes the ten persisted fields after every action and never the registration outcome', () => {
    const store = createPreferencesStore();
    store.getState().setPushToTalkRegistrationState('error', 'Kısayol alınamadı');
    store.getState().setLocalePreference('tr');
    store.getState().setMicDeviceId('mic-2');

    expect(stored()).toEqual({ state: { ...DEFAULT_PERSISTED, localePreference: 'tr', micDeviceId: 'mic-2' }, version: 0 });
    expect(store.getState()).toMatchObject({ pushToTalkRegistrationStatus: 'error', pushToTalkRegistrationError: 'Kısayol alınamadı' });

    const restarted = createPreferencesStore().getState();
    expect(restarted).toMatchObject({ localePreference: 'tr', micDeviceId: 'mic-2', pushToTalkRegistrationStatus: 'idle' });
    expect(restarted.pushToTalkRegistrationError).toBeNull();
  });

  it('works in memory when storage refuses writes', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    const store = createPreferencesStore();
    store.getState().setOutputVolume(30);
    expect(store.getState().outputVolume).toBe(30);
    expect(warn).toHaveBeenCalled();
  });

  it('resets the error to none when the status is set without one', () => {
    const store = createPreferencesStore();
    store.getState().setPushToTalkRegistrationState('unsupported', 'x');
    store.getState().setPushToTalkRegistrationState('registered');
    expect(store.getState()).toMatchObject({ pushToTalkRegistrationStatus: 'registered', pushToTalkRegistrationError: null });
  });
});
