// The centre of a voice channel: a header with the channel and the stage's state, a card per participant
// with their live speaking state, the place of a shown screen share, and joining or leaving. Each card reads
// only its own participant, so somebody talking redraws their card alone.
import { memo, useId, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../core/i18n';
import { isMemberLocallyMuted, usePreferencesStore } from '../../core/preferences/store';
import { serverFocusTopic } from '../../core/servers/focusText';
import { findMember } from '../../core/servers/memberLookup';
import type { Channel } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { initialOf } from '../../widgets/avatarLook';
import { useVoiceStore } from '../voiceStore';
import { stageCardLook, voiceAvatarAddress, voiceAvatarColor, voiceName } from './voiceLooks';
import { joinChosenVoiceChannel, leaveToTextChannel } from './voiceChannelActions';
import './voice.css';

const NO_CHANNELS: Channel[] = [];

export interface VoiceStageViewProps {
  serverId: string;
  channelId: string;
  /** The screen share area, when one is drawn above the cards. */
  screenShareArea?: ReactNode;
}

export function VoiceStageView({ serverId, channelId, screenShareArea }: VoiceStageViewProps) {
  const channel = useServerStore(
    (state) => state.channels[serverId]?.find((entry) => entry.id === channelId && entry.type === 'voice') ?? null,
  );
  if (!channel) return null;
  return <Stage serverId={serverId} channel={channel} screenShareArea={screenShareArea} />;
}

function Stage({ serverId, channel, screenShareArea }: { serverId: string; channel: Channel; screenShareArea?: ReactNode }) {
  const { t } = useI18n();
  const onJoin = () => joinChosenVoiceChannel(channel.id);
  const onLeave = () => leaveToTextChannel(serverId);
  const titleId = useId();
  const connected = useVoiceStore((state) => state.activeChannelId === channel.id);
  const connecting = useVoiceStore((state) => state.connecting);
  const ids = useVoiceStore(useShallow((state) => (state.activeChannelId === channel.id ? state.participants.map((p) => p.userId) : [])));
  const focus = useServerStore((state) => serverFocusTopic(state.channels[serverId] ?? NO_CHANNELS));
  const subtitle = channel.topic || focus || t('app.page.serverFocusDefault');
  const chip = connecting ? 'voice.view.chipConnecting' : connected ? 'voice.view.chipConnected' : 'voice.view.chipReady';

  return (
    <section className="voice-stage" aria-labelledby={titleId}>
      <header className="voice-stage-header glass">
        <div className="voice-stage-heading">
          <span className="kicker">{t('voice.view.kicker')}</span>
          <h2 id={titleId} className="voice-stage-title">
            <span aria-hidden="true">◉ </span>
            {channel.name}
          </h2>
          <p className="muted voice-stage-subtitle">{subtitle}</p>
        </div>
        <div className="voice-stage-header-side">
          <span className={connected ? 'voice-chip is-live' : 'voice-chip'}>
            {t(connected ? 'voice.view.liveChip' : 'voice.view.idleChip')}
          </span>
          {connected ? (
            <button type="button" className="btn btn-danger is-compact voice-stage-leave" onClick={onLeave}>
              {t('voice.view.leave')}
            </button>
          ) : null}
        </div>
      </header>
      {screenShareArea ? <div className="voice-stage-screen">{screenShareArea}</div> : null}
      <div className="voice-stage-body">
        <section className="voice-stage-main glass" aria-labelledby={`${titleId}-participants`}>
          <div className="voice-stage-main-head">
            <div>
              <h3 id={`${titleId}-participants`} className="voice-stage-section-title">
                {t('voice.view.participantsTitle')}
              </h3>
              <p className="muted">
                {connected ? t('voice.view.participantsConnected', { count: ids.length }) : t('voice.view.participantsPending')}
              </p>
            </div>
            <span className={connecting ? 'voice-chip is-busy' : connected ? 'voice-chip is-live' : 'voice-chip'} role="status">
              {t(chip)}
            </span>
          </div>
          {connected && ids.length > 0 ? (
            <ul className="voice-card-grid">
              {ids.map((userId) => (
                <VoiceCard key={userId} serverId={serverId} userId={userId} />
              ))}
            </ul>
          ) : (
            <div className="voice-empty-card">
              <span className="kicker">{t('voice.view.emptyKicker')}</span>
              <strong>{t(connected ? 'voice.view.emptyAlone' : 'voice.view.emptyReady')}</strong>
              <p className="muted">{t(connected ? 'voice.view.emptyJoined' : 'voice.view.emptyIdle')}</p>
            </div>
          )}
        </section>
        <aside className="voice-stage-side">
          {connected ? (
            <div className="voice-side-card glass">
              <span className="kicker">{t('voice.view.controlsKicker')}</span>
              <strong>{t('voice.view.controlsTitle')}</strong>
              <p className="muted">{t('voice.view.controlsBody')}</p>
            </div>
          ) : (
            <button type="button" className="btn btn-primary voice-stage-join" disabled={connecting} onClick={onJoin}>
              {t(connecting ? 'voice.view.joining' : 'voice.view.join')}
            </button>
          )}
        </aside>
      </div>
    </section>
  );
}

const VoiceCard = memo(function VoiceCard({ serverId, userId }: { serverId: string; userId: string }) {
  const { t } = useI18n();
  const participant = useVoiceStore((state) => state.participants.find((entry) => entry.userId === userId) ?? null);
  const isSelf = useAuthStore((state) => state.user?.id === userId);
  const ownAvatar = useAuthStore((state) => (state.user?.id === userId ? state.user.avatarUrl : null));
  const memberAvatar = useServerStore((state) => findMember(state, serverId, userId)?.avatarUrl ?? null);
  const locallyMuted = usePreferencesStore((state) => isMemberLocallyMuted(state, serverId, userId));
  if (!participant) return null;
  const look = stageCardLook(participant, locallyMuted, isSelf);
  const avatar = voiceAvatarAddress(participant.avatarUrl, memberAvatar, ownAvatar);
  const name = voiceName(null, participant);
  return (
    <li className={look.speaking ? 'voice-card is-speaking' : 'voice-card'} data-user-id={userId}>
      <span className="voice-card-avatar" style={{ background: voiceAvatarColor(userId) }} aria-hidden="true">
        {avatar ? <img src={avatar} alt="" draggable={false} /> : initialOf(name)}
      </span>
      <span className="voice-card-text">
        <strong className="voice-card-name">{name}</strong>
        <span className={look.speaking ? 'voice-state is-live' : 'voice-state is-idle'}>{t(look.state)}</span>
        <span className="muted voice-card-note">{t(look.note)}</span>
      </span>
    </li>
  );
});
