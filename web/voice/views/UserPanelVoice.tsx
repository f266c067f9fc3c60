// The voice part of the user panel: the voice connection badge under the name, and while a session runs the
// microphone, sound, leave and screen share buttons. Their labels are fixed texts, the same in every language.
import { useI18n } from '../../core/i18n';
import { useVoiceStore } from '../voiceStore';
import { voiceEngine } from '../../core/calls/voiceEngine';
import { useScreenShareDialogStore } from './screenShareDialog';
import { useVoiceLocationLabel } from './useVoiceLocation';
import { VoiceIcon } from './VoiceIcon';
import { VOICE_BAR_HEIGHTS, voiceBadgeLook } from './voiceLooks';
import { runVoiceAction as run } from './voiceChannelActions';
import './voice.css';

/** The badge of the voice link: four bars and a tooltip with the state. */
export function VoiceConnectionBadge() {
  const activeScope = useVoiceStore((state) => state.activeScope);
  const connecting = useVoiceStore((state) => state.connecting);
  const connectionQuality = useVoiceStore((state) => state.connectionQuality);
  const { t } = useI18n();
  const look = voiceBadgeLook({ activeScope, connecting, connectionQuality });
  const tooltip = t(look.tooltip.key, look.tooltip.params);
  return (
    <span className="profile-connection-badge" role="img" aria-label={tooltip} title={tooltip} data-tooltip={tooltip} tabIndex={0}>
      <span className={`profile-connection-icon is-${look.variant}`} aria-hidden="true">
        ◉
      </span>
      <span className={`profile-ping-bars is-${look.variant}`} aria-hidden="true">
        {VOICE_BAR_HEIGHTS.map((height, index) => (
          <span
            key={height}
            className={['profile-ping-bar', index < look.bars ? 'is-active' : '', look.variant === 'offline' ? 'is-offline' : '']
              .filter(Boolean)
              .join(' ')}
            style={{ height }}
          />
        ))}
      </span>
    </span>
  );
}

/** Mute, deafen, leave and (in a voice channel) screen share; nothing outside a voice session. */
export function UserPanelVoiceControls() {
  const { t } = useI18n();
  const location = useVoiceLocationLabel();
  const scope = useVoiceStore((state) => state.activeScope);
  const muted = useVoiceStore((state) => state.isMuted);
  const deafened = useVoiceStore((state) => state.isDeafened);
  const canShare = useVoiceStore((state) => state.canShareScreen);
  const me = useVoiceStore((state) => state.screenShares.some((share) => share.isLocal));
  if (location === null) return null;
  const engine = voiceEngine();
  const micLabel = t(muted ? 'voice.panel.micOn' : 'voice.panel.micOff');
  const soundLabel = t(deafened ? 'voice.panel.soundOn' : 'voice.panel.soundOff');
  const shareTitle = t(me ? 'voice.panel.shareSettings' : canShare ? 'voice.panel.shareStart' : 'voice.panel.shareForbidden');
  const leaveLabel = t('voice.panel.leave');
  return (
    <div className="profile-voice-controls">
      <button
        type="button"
        className={muted ? 'profile-voice-control-button is-active' : 'profile-voice-control-button'}
        aria-label={micLabel}
        title={micLabel}
        aria-pressed={muted}
        onClick={() => run('mute toggle', () => engine.toggleMute())}
      >
        <VoiceIcon name={muted ? 'micOff' : 'mic'} />
      </button>
      <button
        type="button"
        className={deafened ? 'profile-voice-control-button is-active' : 'profile-voice-control-button'}
        aria-label={soundLabel}
        title={soundLabel}
        aria-pressed={deafened}
        onClick={() => run('deafen toggle', () => engine.toggleDeafen())}
      >
        <VoiceIcon name={deafened ? 'speakerOff' : 'speaker'} />
      </button>
      <button
        type="button"
        className="profile-voice-control-button profile-voice-leave-button"
        aria-label={leaveLabel}
        title={leaveLabel}
        onClick={() => run('leave', () => engine.leaveActiveVoiceSession())}
      >
        <VoiceIcon name="leave" />
      </button>
      {scope === 'channel' ? (
        <>
          <button
            type="button"
            className={me ? 'profile-share-button is-live' : 'profile-share-button'}
            title={shareTitle}
            disabled={!me && !canShare}
            onClick={() => useScreenShareDialogStore.getState().show()}
          >
            {t('voice.panel.share')}
          </button>
          {me ? (
            <button
              type="button"
              className="profile-share-stop-button"
              onClick={() => run('stopping the stream', () => engine.stopScreenShare())}
            >
              {t('voice.panel.shareStop')}
            </button>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
