import { useMemo } from 'react';
import { useI18n } from '../../core/i18n';
import type { Channel } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { serverFocusTopic } from '../../core/servers/focusText';
import { anchorOf, useMemberCardsStore } from '../../core/members/memberCards';
import { openMemberMenu } from '../members/MemberList';
import { ChannelView } from '../timeline/ChannelView';
import { ScreenShareSlot, VoiceStageSlot } from './slots';
import { useVoiceStore } from '../../voice/voiceStore';
import type { OpenMember, OpenMemberMenu } from '../timeline/RichContent';

const EMPTY: Channel[] = [];

/**
 * The centre of the server workspace: the shown stream of the user's voice channel in this server, else the
 * voice stage of a selected voice channel, the text channel on screen in the channel view, else a waiting panel.
 */
export function ChannelContent({ serverId }: { serverId: string }) {
  const channels = useServerStore((state) => state.channels[serverId] ?? EMPTY);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const activeTextChannelId = useServerStore((state) => state.activeTextChannelId);
  const active = channels.find((channel) => channel.id === activeChannelId);
  const streamChannelId = useVoiceStore((state) =>
    state.screenShares.some((share) => share.userId === state.activeScreenShareUserId) ? state.activeChannelId : null,
  );
  const streamHere = channels.some((channel) => channel.id === streamChannelId && channel.type === 'voice');
  const textId = active?.type === 'text' ? active.id : activeTextChannelId;
  const text = channels.find((channel) => channel.id === textId && channel.type === 'text');
  // Stable per server, so the timeline's rows are not drawn again when this column re-renders.
  const openers = useMemo(() => {
    const member: OpenMember = (userId, anchor, source) =>
      useMemberCardsStore.getState().openPopout({ serverId, userId, anchorRect: anchorOf(anchor), source });
    const menu: OpenMemberMenu = (userId, at) => void openMemberMenu(serverId, userId, at, 'message-author');
    return { member, menu };
  }, [serverId]);
  if (streamHere) return <ScreenShareSlot serverId={serverId} />;
  if (active?.type === 'voice') return <VoiceStageSlot key={active.id} serverId={serverId} channelId={active.id} />;
  if (text)
    return <ChannelView key={text.id} serverId={serverId} channelId={text.id} onOpenMember={openers.member} onMemberMenu={openers.menu} />;
  return <WaitingPanel channels={channels} />;
}

function WaitingPanel({ channels }: { channels: readonly Channel[] }) {
  const { t } = useI18n();
  const focus = serverFocusTopic(channels) ?? t('app.page.serverFocusDefault');
  return (
    <section className="waiting-panel" aria-labelledby="waiting-title">
      <span className="kicker">{t('app.page.channelContent.readyKicker')}</span>
      <h2 id="waiting-title">{t('app.page.channelContent.waitingTitle')}</h2>
      <p className="muted">{t('app.page.channelContent.waitingBody')}</p>
      <div className="card waiting-focus">
        <span className="kicker">{t('app.page.channelContent.focusKicker')}</span>
        <strong>{t('app.page.channelContent.noActiveChannel')}</strong>
        <p className="muted">{focus}</p>
      </div>
    </section>
  );
}
