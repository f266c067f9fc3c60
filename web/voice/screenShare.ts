// Screen sharing in the current voice room: starting, stopping and restarting the user's own share with the
// settings of the voice store, and the list of streams of the room (who shares what) in the voice store.
import { t } from '../core/i18n';
import { toast } from '../core/toast/toastStore';
import type { RoomParticipant, ScreenShareCaptureOptions, VoiceRoom } from './room/room';
import { useVoiceStore, type ScreenSharePreferences, type VoiceScreenShare } from './voiceStore';
import { voiceEngineState } from './engine/state';
import { warnFailure } from '../core/diagnostics';

const SIZES = {
  '720p': { width: 1280, height: 720, bitrate30: 2_500_000, bitrate60: 4_000_000 },
  '900p': { width: 1600, height: 900, bitrate30: 3_500_000, bitrate60: 5_500_000 },
  '1080p': { width: 1920, height: 1080, bitrate30: 5_000_000, bitrate60: 8_000_000 },
} as const;

/** Capture size and encoding limits of the preferences. */
export function screenShareEncoding(preferences: Pick<ScreenSharePreferences, 'resolution' | 'frameRate'>) {
  const size = SIZES[preferences.resolution] ?? SIZES['1080p'];
  return {
    width: size.width,
    height: size.height,
    maxBitrate: preferences.frameRate === 60 ? size.bitrate60 : size.bitrate30,
    maxFramerate: preferences.frameRate,
  };
}

export function screenShareContentHint(
  preferences: Pick<ScreenSharePreferences, 'resolution' | 'frameRate'>,
): ScreenSharePreferences['contentHint'] {
  if (preferences.frameRate >= 60) return 'motion';
  return preferences.resolution === '1080p' ? 'detail' : 'text';
}

const SURFACES: Record<string, string> = {
  browser: 'voice.screenShare.surface.browser',
  window: 'voice.screenShare.surface.window',
  monitor: 'voice.screenShare.surface.monitor',
};

export function surfaceLabel(displaySurface: string | null | undefined): string {
  return t(SURFACES[displaySurface ?? ''] ?? 'voice.screenShare.surface.default');
}

/** Whether this platform can capture displays at all: the media backend says, else the page's display capture. */
export const canCaptureDisplay = () =>
  voiceEngineState.media?.canCaptureDisplay?.() ??
  (typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getDisplayMedia === 'function');

function shareOf(participant: RoomParticipant, localIdentity: string): VoiceScreenShare | null {
  const video = participant.getTrackPublication('screen_share');
  if (!video) return null;
  const label = surfaceLabel(video.track?.displaySurface ?? null);
  return {
    userId: participant.identity,
    displayName: participant.name || participant.identity,
    surfaceLabel: label,
    label: t('voice.screenShare.label', { value: label }),
    isLocal: participant.identity === localIdentity,
    videoTrack: video.track ?? null,
    audioTrack: participant.getTrackPublication('screen_share_audio')?.track ?? null,
  };
}

/** Rebuilds the room's streams in the voice store and every participant's sharing flags. */
export function syncScreenShares(room: VoiceRoom): void {
  const local = room.localParticipant;
  const shares: VoiceScreenShare[] = [];
  for (const participant of [local, ...room.remoteParticipants]) {
    const share = shareOf(participant, local.identity);
    if (share) shares.push(share);
  }
  const voice = useVoiceStore.getState();
  voice.setScreenShares(shares);
  for (const record of useVoiceStore.getState().participants) {
    const share = shares.find((entry) => entry.userId === record.userId);
    const isScreenSharing = !!share;
    const screenShareLabel = share?.surfaceLabel ?? null;
    if (record.isScreenSharing !== isScreenSharing || record.screenShareLabel !== screenShareLabel) {
      useVoiceStore.getState().updateParticipant(record.userId, { isScreenSharing, screenShareLabel });
    }
  }
}

export async function startScreenShare(silent = false): Promise<void> {
  const room = voiceEngineState.currentRoom;
  const voice = useVoiceStore.getState();
  if (!room || !voice.activeChannelId) {
    toast.info(t('voice.screenShare.requireVoice'));
    return;
  }
  if (!voice.canShareScreen) {
    toast.info(t('voice.screenShare.notAllowed'));
    return;
  }
  if (!canCaptureDisplay()) {
    toast.error(t('voice.screenShare.unsupported'));
    return;
  }
  voice.setScreenShareStarting(true);
  try {
    const preferences = voice.screenSharePreferences;
    const encoding = screenShareEncoding(preferences);
    const capture: ScreenShareCaptureOptions = {
      audio: preferences.includeAudio,
      systemAudio: preferences.includeAudio ? 'include' : 'exclude',
      resolution: { width: encoding.width, height: encoding.height, frameRate: preferences.frameRate },
      contentHint: screenShareContentHint(preferences),
      surfaceSwitching: 'include',
      selfBrowserSurface: 'exclude',
      video: true,
    };
    await room.localParticipant.setScreenShareEnabled(true, capture, {
      source: 'screen_share',
      screenShareEncoding: { maxBitrate: encoding.maxBitrate, maxFramerate: encoding.maxFramerate },
    });
    syncScreenShares(room);
    useVoiceStore.getState().setActiveScreenShare(room.localParticipant.identity);
    if (!silent) toast.success(t('voice.screenShare.started'));
  } catch (error) {
    const name = (error as { name?: unknown } | null)?.name;
    if (name !== 'AbortError' && name !== 'NotAllowedError') {
      warnFailure('[voice] screen share start failed', error);
      toast.error(t('voice.screenShare.startFailed'));
    }
  } finally {
    useVoiceStore.getState().setScreenShareStarting(false);
  }
}

export async function stopScreenShare(room: VoiceRoom | null = voiceEngineState.currentRoom, silent = false): Promise<void> {
  if (!room) return;
  const local = room.localParticipant;
  if (!local.isScreenShareEnabled && !local.getTrackPublication('screen_share')) {
    syncScreenShares(room);
    return;
  }
  await local.setScreenShareEnabled(false).catch((error: unknown) => warnFailure('[voice] screen share stop failed', error));
  syncScreenShares(room);
  if (!silent) toast.info(t('voice.screenShare.stopped'));
}

export async function restartScreenShare(): Promise<void> {
  await stopScreenShare(voiceEngineState.currentRoom, true);
  await startScreenShare(true);
}
