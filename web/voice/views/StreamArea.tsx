// The place of a shown screen share on the voice stage: the stream's video once its track is here, a waiting
// card until then, and the way back to the stage. The stream view with its own controls takes this place
// when it exists; this one shows the picture.
import { useEffect, useRef } from 'react';
import { useI18n } from '../../core/i18n';
import type { RoomTrack } from '../room/room';
import { useVoiceStore } from '../voiceStore';

const mediaTrackOf = (handle: object | null): MediaStreamTrack | null => (handle as RoomTrack | null)?.mediaStreamTrack ?? null;

export function StreamArea() {
  const { t } = useI18n();
  const share = useVoiceStore((state) => state.screenShares.find((entry) => entry.userId === state.activeScreenShareUserId) ?? null);
  const video = useRef<HTMLVideoElement>(null);
  const track = mediaTrackOf(share?.videoTrack ?? null);

  useEffect(() => {
    const element = video.current;
    if (!element || !track) return;
    element.srcObject = new MediaStream([track]);
    void element.play().catch(() => undefined);
    return () => {
      element.srcObject = null;
    };
  }, [track]);

  if (!share) return null;
  const title = share.isLocal ? t('voice.screenShareView.localTitle') : t('voice.screenShareView.remoteTitle', { name: share.displayName });
  return (
    <section className="voice-stream glass" aria-label={title}>
      <header className="voice-stream-head">
        <div>
          <span className="kicker">{t('voice.screenShareView.liveKicker')}</span>
          <h3 className="voice-stage-section-title">{title}</h3>
          <p className="muted">{share.label}</p>
        </div>
        <button type="button" className="btn btn-secondary is-compact" onClick={() => useVoiceStore.getState().setActiveScreenShare(null)}>
          {t('voice.screenShareView.leaveStream')}
        </button>
      </header>
      {track ? (
        <video ref={video} className="voice-stream-video" autoPlay playsInline muted />
      ) : (
        <div className="voice-empty-card">
          <span className="kicker">{t('voice.screenShareView.waitingKicker')}</span>
          <strong>{t('voice.screenShareView.waitingTitle')}</strong>
          <p className="muted">{t('voice.screenShareView.waitingBody')}</p>
        </div>
      )}
    </section>
  );
}
