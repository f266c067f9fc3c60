import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { channelRecord, serverRecord } from '../../core/testing/serverRecords';
import { TEST_USER } from '../../core/testing/harness';
import { installVoiceEngine, voiceEngine } from '../../core/calls/voiceEngine';
import { useVoiceStore, type VoiceScreenShare } from '../voiceStore';
import { ScreenShareModal } from './ScreenShareModal';
import { installAppVoice } from '../testing/installVoice';

const ME = TEST_USER.id;
const voice = () => useVoiceStore.getState();
const own = (audio: boolean): VoiceScreenShare => ({
  userId: ME,
  displayName: 'Me',
  label: 'Window share',
  surfaceLabel: 'Window',
  isLocal: true,
  videoTrack: { mediaStreamTrack: null },
  audioTrack: audio ? { mediaStreamTrack: null } : null,
});

let calls: string[] = [];
let restore = () => {};
let uninstall = () => {};

beforeEach(() => {
  uninstall = installAppVoice();
  const engine = voiceEngine();
  calls = [];
  restore = installVoiceEngine({
    engine: {
      ...engine,
      startScreenShare: async () => {
        calls.push('start');
        voice().setScreenShares([own(false)]);
      },
      stopScreenShare: async () => void calls.push('stop'),
      restartScreenShare: async () => void calls.push('restart'),
    },
    presence: () => useVoiceStore.getState(),
  });
  useAuthStore.getState().setAuth({ ...TEST_USER }, 'a', 'r');
  const servers = useServerStore.getState();
  servers.setServers([serverRecord('s1', { name: 'Harbour' }), serverRecord('s2', { name: 'Elsewhere' })]);
  servers.setChannels('s1', [channelRecord('general', { name: 'general' }), channelRecord('v1', { name: 'Lounge', type: 'voice' })]);
  servers.setActiveServer('s1');
  voice().resetAll();
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: { getDisplayMedia: async () => null } });
});

afterEach(() => {
  restore();
  uninstall();
  cleanup();
});

const text = (selector: string) => document.querySelector(selector)?.textContent ?? '';
const startButton = () => screen.queryByRole('button', { name: /Start stream|Preparing/ }) as HTMLButtonElement | null;

describe('the stream settings dialog', () => {
  it.each([
    {
      name: 'no session',
      channel: null,
      canShare: false,
      status: 'You need to be in a voice channel first to start a stream.',
      permission: false,
      enabled: false,
    },
    {
      name: 'in Lounge without the grant',
      channel: 'v1',
      canShare: false,
      status: 'Connected channel: Lounge',
      permission: true,
      enabled: false,
    },
    {
      name: 'in Lounge with the grant',
      channel: 'v1',
      canShare: true,
      status: 'Connected channel: Lounge',
      permission: false,
      enabled: true,
    },
    // The session is in a voice channel of another server: no connected channel here, the start stays usable.
    {
      name: 'in a channel of another server',
      channel: 'v9',
      canShare: true,
      status: 'You need to be in a voice channel first to start a stream.',
      permission: false,
      enabled: true,
    },
  ])('status and start: $name', ({ channel, canShare, status, permission, enabled }) => {
    if (channel) voice().setActiveChannel(channel);
    voice().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: canShare });
    render(<ScreenShareModal onClose={() => {}} />);
    expect(screen.getByText(status)).toBeTruthy();
    expect(!!screen.queryByText(/you can still review the current settings/)).toBe(permission);
    expect(startButton()?.disabled).toBe(!enabled);
    expect(text('.voice-chip')).toBe('Ready');
    expect(screen.getByText('Selected profile: 1080p • 30 FPS')).toBeTruthy();
  });

  it('a choice while not live only stores the preferences, with the content hint worked out again', () => {
    voice().setActiveChannel('v1');
    render(<ScreenShareModal onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: /^900p/ }));
    fireEvent.click(screen.getByRole('button', { name: /^60 FPS/ }));
    expect(voice().screenSharePreferences).toEqual({ resolution: '900p', frameRate: 60, includeAudio: false, contentHint: 'motion' });
    expect(screen.getByRole('button', { name: /^900p/ }).className).toContain('is-active');
    fireEvent.click(screen.getByRole('button', { name: /^30 FPS/ }));
    expect(voice().screenSharePreferences.contentHint).toBe('text');
    fireEvent.click(screen.getByRole('checkbox', { name: /System audio/ }));
    expect(screen.getByText('System audio will also be requested when the stream starts.')).toBeTruthy();
    expect(calls).toEqual([]);
  });

  it('start closes the dialog once the own stream is there; while live a change restarts the share', async () => {
    voice().setActiveChannel('v1');
    voice().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: true });
    let closed = 0;
    render(<ScreenShareModal onClose={() => void closed++} />);
    await act(async () => fireEvent.click(startButton()!));
    expect([calls, closed]).toEqual([['start'], 1]);
    expect(text('.voice-chip')).toBe('Live');
    expect(screen.getByText('Window is currently visible to other participants.')).toBeTruthy();
    expect(screen.getByText('System audio is off.')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: /System audio/ }));
    expect(screen.getByText('System audio was requested, but this source did not provide an audio track.')).toBeTruthy();
    act(() => voice().setScreenShares([own(true)]));
    expect(screen.getByText('System audio is currently being included in the stream.')).toBeTruthy();
    // A start already running: the change is stored, no second restart.
    act(() => voice().setScreenShareStarting(true));
    fireEvent.click(screen.getByRole('button', { name: /^720p/ }));
    expect((screen.getByRole('button', { name: 'Change source' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => voice().setScreenShareStarting(false));
    fireEvent.click(screen.getByRole('button', { name: /^60 FPS/ }));
    fireEvent.click(screen.getByRole('button', { name: 'End stream' }));
    expect(calls).toEqual(['start', 'restart', 'restart', 'stop']);
  });
});
