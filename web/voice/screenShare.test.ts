import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { preferencesStore } from '../core/preferences/store';
import { useToastStore } from '../core/toast/toastStore';
import { voiceEngineState } from './engine/state';
import {
  restartScreenShare,
  screenShareContentHint,
  screenShareEncoding,
  startScreenShare,
  stopScreenShare,
  surfaceLabel,
} from './screenShare';
import { MemoryMedia, type MemoryRoom } from './testing/memoryRoom';
import { useVoiceStore } from './voiceStore';

beforeEach(() => preferencesStore.getState().setLocalePreference('en'));

describe('screen share settings', () => {
  it.each([
    ['720p', 30, { width: 1280, height: 720, maxBitrate: 2_500_000, maxFramerate: 30 }, 'text'],
    ['720p', 60, { width: 1280, height: 720, maxBitrate: 4_000_000, maxFramerate: 60 }, 'motion'],
    ['900p', 30, { width: 1600, height: 900, maxBitrate: 3_500_000, maxFramerate: 30 }, 'text'],
    ['900p', 60, { width: 1600, height: 900, maxBitrate: 5_500_000, maxFramerate: 60 }, 'motion'],
    ['1080p', 30, { width: 1920, height: 1080, maxBitrate: 5_000_000, maxFramerate: 30 }, 'detail'],
    ['1080p', 60, { width: 1920, height: 1080, maxBitrate: 8_000_000, maxFramerate: 60 }, 'motion'],
    ['4k', 30, { width: 1920, height: 1080, maxBitrate: 5_000_000, maxFramerate: 30 }, 'text'],
  ] as const)('%s at %i frames/s', (resolution, frameRate, encoding, hint) => {
    const preferences = { resolution, frameRate } as never;
    expect(screenShareEncoding(preferences)).toEqual(encoding);
    expect(screenShareContentHint(preferences)).toBe(hint);
  });

  it.each([
    ['browser', 'Browser tab'],
    ['window', 'Window'],
    ['monitor', 'Full screen'],
    ['application', 'Screen'],
    [null, 'Screen'],
  ])('surface %s reads %s', (surface, label) => {
    expect(surfaceLabel(surface)).toBe(label);
  });
});

// Starting and stopping against the in-memory room, as the engine's current room.
describe('starting and stopping the own share', () => {
  let room: MemoryRoom;
  const toasts = () => useToastStore.getState().toasts.map((entry) => `${entry.type}: ${entry.message}`);

  beforeEach(() => {
    useToastStore.setState({ toasts: [] });
    useVoiceStore.getState().resetAll();
    room = new MemoryMedia('me', 'Me').createRoom({} as never) as MemoryRoom;
    voiceEngineState.currentRoom = room;
    useVoiceStore.getState().setActiveChannel('v1');
    useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: true });
    Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: { getDisplayMedia: async () => null } });
  });
  afterEach(() => {
    voiceEngineState.currentRoom = null;
  });

  it.each([
    {
      name: 'no voice channel',
      setup: () => useVoiceStore.getState().setActiveChannel(null),
      toast: 'info: You need to be in a voice channel first to start a stream.',
    },
    {
      name: 'in a conversation call',
      setup: () => useVoiceStore.getState().setActiveConversation('c1'),
      toast: 'info: You need to be in a voice channel first to start a stream.',
    },
    {
      name: 'the grant does not allow it',
      setup: () => useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: false }),
      toast: 'info: You do not have permission to start a screen share in this channel.',
    },
    {
      name: 'no display capture',
      setup: () => Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: {} }),
      toast: 'error: Screen sharing is not supported on this device.',
    },
    {
      name: 'the picker was closed',
      setup: () => void (room.localParticipant.failScreenShare = new DOMException('closed', 'AbortError')),
      toast: null,
    },
    {
      name: 'the picker was refused',
      setup: () => void (room.localParticipant.failScreenShare = new DOMException('denied', 'NotAllowedError')),
      toast: null,
    },
    {
      name: 'another failure',
      setup: () => void (room.localParticipant.failScreenShare = new Error('boom')),
      toast: 'error: Screen sharing could not be started.',
    },
  ])('no share when $name', async ({ setup, toast }) => {
    setup();
    await startScreenShare();
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], screenShareStarting: false, activeScreenShareUserId: null });
    expect(toasts()).toEqual(toast ? [toast] : []);
  });

  it('a start shares with the preset, shows the own stream; a restart and a stop say nothing but the stop', async () => {
    useVoiceStore.getState().setScreenSharePreferences({ resolution: '900p', frameRate: 60, includeAudio: true, contentHint: 'motion' });
    await startScreenShare();
    expect(room.localParticipant.lastScreenShare).toEqual({
      capture: {
        audio: true,
        systemAudio: 'include',
        resolution: { width: 1600, height: 900, frameRate: 60 },
        contentHint: 'motion',
        surfaceSwitching: 'include',
        selfBrowserSurface: 'exclude',
        video: true,
      },
      publish: { source: 'screen_share', screenShareEncoding: { maxBitrate: 5_500_000, maxFramerate: 60 } },
    });
    expect(useVoiceStore.getState().screenShares.map((share) => [share.userId, share.isLocal, share.label])).toEqual([
      ['me', true, 'Screen share'],
    ]);
    expect(useVoiceStore.getState().activeScreenShareUserId).toBe('me');
    await restartScreenShare();
    expect(useVoiceStore.getState().screenShares).toHaveLength(1);
    await stopScreenShare();
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null });
    expect(toasts()).toEqual(['success: The stream started.', 'info: The stream ended.']);
  });
});
