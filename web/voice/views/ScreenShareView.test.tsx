import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore } from '../../core/preferences/store';
import { channelRecord } from '../../core/testing/serverRecords';
import type { VoiceScreenShare } from '../voiceStore';
import { ScreenShareView } from './ScreenShareView';

const lounge = { ...channelRecord('v1', { name: 'Lounge', type: 'voice' }), serverId: 's1' };
const share = (changes: Partial<VoiceScreenShare>): VoiceScreenShare => ({
  userId: 'u4',
  displayName: 'Person u4',
  label: 'Window share',
  surfaceLabel: 'Window',
  isLocal: false,
  videoTrack: null,
  audioTrack: null,
  ...changes,
});

afterEach(() => {
  cleanup();
  usePreferencesStore.setState({ localMutedUsersByServer: {} });
});

function draw(stream: VoiceScreenShare) {
  const calls: string[] = [];
  render(
    <ScreenShareView
      channel={lounge}
      share={stream}
      onCloseView={() => calls.push('close')}
      onLeaveChannel={() => calls.push('leave')}
      onOpenSettings={() => calls.push('settings')}
    />,
  );
  return calls;
}

describe('the stream view', () => {
  it('own stream: its title, settings and leave; the focus layout hides the side column and a double click undoes it', () => {
    const calls = draw(share({ userId: 'me', isLocal: true }));
    expect(screen.getByRole('region', { name: 'You are live' })).toBeTruthy();
    expect(screen.getByText('Window · Lounge')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Back to chat' })).toBeNull();
    expect(screen.getByText('Mute and deafen buttons live in the user panel on the bottom right.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Stream settings' }));
    fireEvent.click(screen.getByRole('button', { name: 'Leave channel' }));
    expect(calls).toEqual(['settings', 'leave']);
    fireEvent.click(screen.getByRole('button', { name: 'Fullscreen' }));
    expect(screen.getByRole('region').className).toContain('is-focused');
    expect(screen.queryByRole('button', { name: 'Stream settings' })).toBeNull();
    fireEvent.doubleClick(document.querySelector('.screen-share-video-host')!);
    expect(screen.getByRole('button', { name: 'Fullscreen' })).toBeTruthy();
    expect(screen.getByRole('region').className).not.toContain('is-focused');
  });

  it('a track drawn by its backend is placed in the view, and released when the view goes', () => {
    const canvas = document.createElement('canvas');
    const dispose = vi.fn();
    const videoTrack = {
      id: 'TR_v',
      kind: 'video',
      source: 'screen_share',
      mediaStreamTrack: null,
      displaySurface: null,
      showVideo: () => ({ element: canvas, dispose }),
    };
    draw(share({ videoTrack }));
    expect(screen.queryByText('Video is being prepared')).toBeNull();
    expect(document.querySelector('.screen-share-video-slot')?.firstChild).toBe(canvas);
    expect(canvas.className).toBe('screen-share-video');
    cleanup();
    expect(dispose).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'without sound', audio: false, muted: false, note: null },
    {
      name: 'with sound',
      audio: true,
      muted: false,
      note: 'The stream audio keeps playing in the voice channel even without this view open.',
    },
    { name: 'with sound, sharer muted for the user', audio: true, muted: true, note: 'The stream audio is muted only for you.' },
  ])("somebody else's stream $name: its note, back to chat and leave stream close the view", ({ audio, muted, note }) => {
    if (muted) usePreferencesStore.setState({ localMutedUsersByServer: { s1: ['u4'] } });
    const calls = draw(share({ audioTrack: audio ? { mediaStreamTrack: null } : null }));
    expect(screen.getByRole('region', { name: 'Person u4 is live' })).toBeTruthy();
    expect(screen.getByText('Video is being prepared')).toBeTruthy();
    expect(document.querySelector('.screen-share-note')?.textContent ?? null).toBe(note);
    fireEvent.click(screen.getByRole('button', { name: 'Back to chat' }));
    fireEvent.click(screen.getByRole('button', { name: 'Leave stream' }));
    expect(calls).toEqual(['close', 'close']);
  });
});
