// The centre panel showing one stream of the user's voice channel: the picture (or a waiting card until the
// track arrives), who is live where, a focus layout that hides the side column, and the stream's controls:
// settings and end for the own stream, leaving the stream for somebody else's, leaving the channel always.
import { useEffect, useId, useRef, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { isMemberLocallyMuted, usePreferencesStore } from '../../core/preferences/store';
import type { Channel } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { voiceEngine } from '../../core/calls/voiceEngine';
import type { RoomTrack } from '../room/room';
import { canShowVideo, showVideo } from '../room/videoView';
import { useVoiceStore, type VoiceScreenShare } from '../voiceStore';
import { useScreenShareDialogStore } from './screenShareDialog';
import { leaveToTextChannel, runVoiceAction } from './voiceChannelActions';
import './voice.css';

export interface ScreenShareViewProps {
  channel: Channel;
  share: VoiceScreenShare;
  onCloseView: () => void;
  onLeaveChannel: () => void;
  onOpenSettings: () => void;
}

/** Shows the stream's video in the host element while the view shows it; a waiting card without a track. */
function useStreamVideo(host: React.RefObject<HTMLDivElement | null>, share: VoiceScreenShare): boolean {
  const track = share.videoTrack as RoomTrack | null;
  const showable = canShowVideo(track);
  useEffect(() => {
    const box = host.current;
    if (!box) return;
    const view = showVideo(track, 'screen-share-video', share.isLocal);
    if (!view) return;
    box.replaceChildren(view.element);
    return () => view.dispose();
  }, [host, track, share.userId, share.isLocal]);
  return showable;
}

export function ScreenShareView({ channel, share, onCloseView, onLeaveChannel, onOpenSettings }: ScreenShareViewProps) {
  const { t } = useI18n();
  const titleId = useId();
  const host = useRef<HTMLDivElement>(null);
  const [focused, setFocused] = useState(false);
  const hasVideo = useStreamVideo(host, share);
  const people = useVoiceStore((state) => state.participants.length);
  const locallyMuted = usePreferencesStore((state) => isMemberLocallyMuted(state, channel.serverId, share.userId));
  const title = share.isLocal ? t('voice.screenShareView.localTitle') : t('voice.screenShareView.remoteTitle', { name: share.displayName });
  const focusClass = focused ? ' is-focused' : '';
  const toggleFocus = () => setFocused((value) => !value);
  const note = share.isLocal
    ? t('voice.screenShareView.localControlsHint')
    : share.audioTrack
      ? t(locallyMuted ? 'voice.screenShareView.remoteAudioMuted' : 'voice.screenShareView.remoteAudioPlaying')
      : null;

  return (
    <section className={`screen-share-panel${focusClass}`} aria-labelledby={titleId} data-user-id={share.userId}>
      <header className="screen-share-header glass">
        <div className="screen-share-heading">
          <span className="kicker">{t('voice.screenShareView.liveKicker')}</span>
          <h2 id={titleId} className="voice-stage-title">
            {title}
          </h2>
          <p className="muted">{[share.surfaceLabel, channel.name].join(' · ')}</p>
        </div>
        <div className="screen-share-header-side">
          <button type="button" className="btn btn-secondary is-compact screen-share-focus" aria-pressed={focused} onClick={toggleFocus}>
            {t(focused ? 'voice.screenShareView.fullscreenOff' : 'voice.screenShareView.fullscreenOn')}
          </button>
          <span className="voice-chip">{t('voice.screenShareView.peopleChip', { count: people })}</span>
          <span className="voice-chip is-live">{t('voice.screenShareView.liveChip')}</span>
          {share.isLocal ? null : (
            <button type="button" className="btn btn-secondary is-compact" onClick={onCloseView}>
              {t('voice.screenShareView.returnChat')}
            </button>
          )}
        </div>
      </header>
      <div className={`screen-share-layout${focusClass}`}>
        <div className={`screen-share-video-host glass${focusClass}`} onDoubleClick={toggleFocus}>
          <div ref={host} className="screen-share-video-slot" hidden={!hasVideo} />
          {hasVideo ? null : (
            <div className="voice-empty-card">
              <span className="kicker">{t('voice.screenShareView.waitingKicker')}</span>
              <strong>{t('voice.screenShareView.waitingTitle')}</strong>
              <p className="muted">{t('voice.screenShareView.waitingBody')}</p>
            </div>
          )}
        </div>
        {focused ? null : (
          <aside className="screen-share-side glass">
            <div className="screen-share-controls">
              {share.isLocal ? (
                <>
                  <button type="button" className="btn btn-secondary" onClick={onOpenSettings}>
                    {t('voice.screenShareView.settings')}
                  </button>
                  <button
                    type="button"
                    className="btn btn-danger"
                    onClick={() => void runVoiceAction('stopping the stream', () => voiceEngine().stopScreenShare())}
                  >
                    {t('voice.screenShareView.stop')}
                  </button>
                </>
              ) : (
                <button type="button" className="btn btn-secondary" onClick={onCloseView}>
                  {t('voice.screenShareView.leaveStream')}
                </button>
              )}
              <button type="button" className="btn btn-danger" onClick={onLeaveChannel}>
                {t('voice.screenShareView.leaveChannel')}
              </button>
            </div>
            {note ? <p className="muted screen-share-note">{note}</p> : null}
          </aside>
        )}
      </div>
    </section>
  );
}

/**
 * The stream view for the shell: the shown stream of the user's voice channel in this server, or nothing
 * (the shell then draws the channel as usual).
 */
export function ShownScreenShare({ serverId }: { serverId: string }) {
  const activeChannelId = useVoiceStore((state) => state.activeChannelId);
  const channel = useServerStore(
    (state) => state.channels[serverId]?.find((entry) => entry.type === 'voice' && entry.id === activeChannelId) ?? null,
  );
  const share = useVoiceStore((state) => state.screenShares.find((entry) => entry.userId === state.activeScreenShareUserId) ?? null);
  if (!share || !channel) return null;
  return (
    <ScreenShareView
      channel={channel}
      share={share}
      onCloseView={() => useVoiceStore.getState().setActiveScreenShare(null)}
      onLeaveChannel={() => leaveToTextChannel(serverId)}
      onOpenSettings={() => useScreenShareDialogStore.getState().show()}
    />
  );
}
