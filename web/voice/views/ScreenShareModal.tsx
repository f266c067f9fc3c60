// The stream settings dialog: where the user stands (connected channel, permission, live or ready), the
// resolution, frame rate and system audio of the next or current share, and starting, re-picking the source
// or ending it. A changed setting while live restarts the share, which opens the source picker again.
import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { voiceEngine } from '../../core/calls/voiceEngine';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { canCaptureDisplay, screenShareContentHint } from '../screenShare';
import { useVoiceStore, type ScreenSharePreferences } from '../voiceStore';
import { ScreenSourceChoices } from './ScreenSourceChoices';
import { runVoiceAction as run } from './voiceChannelActions';
import './voice.css';

const RESOLUTIONS = [
  { value: '720p', note: 'screenShare.modal.resolution.720.note' },
  { value: '900p', note: 'screenShare.modal.resolution.900.note' },
  { value: '1080p', note: 'screenShare.modal.resolution.1080.note' },
] as const;

const FRAME_RATES = [
  { value: 30, note: 'screenShare.modal.frameRate.30.note' },
  { value: 60, note: 'screenShare.modal.frameRate.60.note' },
] as const;

/** Stores changed preferences (content hint worked out again) and restarts a running share with them. */
export function changeScreenSharePreferences(change: Partial<Omit<ScreenSharePreferences, 'contentHint'>>): void {
  const voice = useVoiceStore.getState();
  const next = { ...voice.screenSharePreferences, ...change };
  voice.setScreenSharePreferences({ ...next, contentHint: screenShareContentHint(next) });
  const live = voice.screenShares.some((share) => share.isLocal);
  if (live && !voice.screenShareStarting) void run('restarting the stream', () => voiceEngine().restartScreenShare());
}

/** One row of choices; the current one is pressed. */
function Choices({
  choices,
  onChoose,
}: {
  choices: { label: string; note: string; active: boolean }[];
  onChoose: (index: number) => void;
}) {
  return (
    <div className="screen-share-choices">
      {choices.map((choice, index) => (
        <button
          key={choice.label}
          type="button"
          className={choice.active ? 'screen-share-choice is-active' : 'screen-share-choice'}
          aria-pressed={choice.active}
          onClick={() => onChoose(index)}
        >
          <strong>{choice.label}</strong>
          <span className="muted">{choice.note}</span>
        </button>
      ))}
    </div>
  );
}

export function ScreenShareModal({ onClose }: { onClose: () => void }) {
  const { t } = useI18n();
  const titleId = useId();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const activeChannelId = useVoiceStore((state) => state.activeChannelId);
  const canShare = useVoiceStore((state) => state.canShareScreen);
  const starting = useVoiceStore((state) => state.screenShareStarting);
  const preferences = useVoiceStore((state) => state.screenSharePreferences);
  const own = useVoiceStore((state) => state.screenShares.find((share) => share.userId === userId) ?? null);
  const channel = useServerStore((state) => {
    const serverId = state.activeServerId;
    return serverId && activeChannelId ? (state.channels[serverId]?.find((entry) => entry.id === activeChannelId) ?? null) : null;
  });
  const startAllowed = !!activeChannelId && canCaptureDisplay() && canShare && !starting;
  const profile = `${preferences.resolution} • ${preferences.frameRate} FPS`;

  const audioLine = own
    ? own.audioTrack
      ? 'screenShare.modal.audioLiveActive'
      : preferences.includeAudio
        ? 'screenShare.modal.audioRequestedMissing'
        : 'screenShare.modal.audioOff'
    : preferences.includeAudio
      ? 'screenShare.modal.audioWillRequest'
      : 'screenShare.modal.audioVideoOnly';

  const start = () =>
    void run('starting the stream', async () => {
      await voiceEngine().startScreenShare();
      const shares = useVoiceStore.getState().screenShares;
      if (shares.some((share) => share.isLocal || share.userId === userId)) onClose();
    });

  return (
    <Dialog labelledBy={titleId} onClose={onClose} className="screen-share-modal">
      <DialogHead
        kicker={t('screenShare.modal.kicker')}
        title={t('screenShare.modal.title')}
        titleId={titleId}
        lead={t('screenShare.modal.body')}
      />
      <div className="dialog-body">
        <ScreenSourceChoices />
        <section className="screen-share-modal-section">
          <div className="screen-share-modal-row">
            <h3 className="voice-stage-section-title">{t('screenShare.modal.statusTitle')}</h3>
            <span className={own ? 'voice-chip is-live' : 'voice-chip'}>
              {t(own ? 'screenShare.modal.statusLive' : 'screenShare.modal.statusReady')}
            </span>
          </div>
          <p className="muted">{channel ? t('screenShare.modal.connectedTo', { name: channel.name }) : t('screenShare.modal.noChannel')}</p>
          {channel && !canShare ? <p className="muted">{t('screenShare.modal.noPermission')}</p> : null}
        </section>
        <div className="card screen-share-modal-status">
          <strong>{own ? own.label : t('screenShare.modal.streamOff')}</strong>
          <p className="muted">
            {own
              ? t('screenShare.modal.streamVisible', { value: own.surfaceLabel })
              : t(channel ? 'screenShare.modal.streamSwitchesView' : 'screenShare.modal.streamVoiceOnly')}
          </p>
          <p className="muted">{t('screenShare.modal.selectedProfile', { value: profile })}</p>
          <p className="muted screen-share-modal-audio">{t(audioLine)}</p>
        </div>
        <section className="screen-share-modal-section">
          <h3 className="voice-stage-section-title">{t('screenShare.modal.videoTitle')}</h3>
          <p className="muted">{t('screenShare.modal.videoBody')}</p>
          <Choices
            choices={RESOLUTIONS.map((choice) => ({
              label: choice.value,
              note: t(choice.note),
              active: preferences.resolution === choice.value,
            }))}
            onChoose={(index) => changeScreenSharePreferences({ resolution: RESOLUTIONS[index].value })}
          />
          <Choices
            choices={FRAME_RATES.map((choice) => ({
              label: `${choice.value} FPS`,
              note: t(choice.note),
              active: preferences.frameRate === choice.value,
            }))}
            onChoose={(index) => changeScreenSharePreferences({ frameRate: FRAME_RATES[index].value })}
          />
        </section>
        <label className={preferences.includeAudio ? 'screen-share-audio-switch is-on' : 'screen-share-audio-switch'}>
          <input
            type="checkbox"
            checked={preferences.includeAudio}
            onChange={(event) => changeScreenSharePreferences({ includeAudio: event.target.checked })}
          />
          <span>
            <strong>{t('screenShare.modal.systemAudioTitle')}</strong>
            <span className="muted">{t('screenShare.modal.systemAudioBody')}</span>
          </span>
        </label>
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          {t('common.close')}
        </button>
        {own ? (
          <>
            <button
              type="button"
              className="btn btn-secondary"
              disabled={starting}
              onClick={() => void run('changing the source', () => voiceEngine().restartScreenShare())}
            >
              {t('screenShare.modal.changeSource')}
            </button>
            <button
              type="button"
              className="btn btn-danger"
              disabled={starting}
              onClick={() => void run('ending the stream', () => voiceEngine().stopScreenShare())}
            >
              {t('screenShare.modal.end')}
            </button>
          </>
        ) : (
          <button type="button" className="btn btn-primary" disabled={!startAllowed} onClick={start}>
            {t(starting ? 'screenShare.modal.starting' : 'screenShare.modal.start')}
          </button>
        )}
      </div>
    </Dialog>
  );
}
