// The columns of the workspace that change with what is open: the member list of a server, the quiet
// placeholders shown without a server, the friends workspace and the voice views, loaded when first shown.
import { lazy, Suspense, type ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import { MemberList } from '../members/MemberList';
import { useScreenShareDialogStore } from '../../voice/views/screenShareDialog';

/** Left column of the server workspace: the member list of the server, afresh for each server. */
export function MemberListSlot({ serverId }: { serverId: string }) {
  return <MemberList key={serverId} serverId={serverId} />;
}

/** Left column without an active server. */
export function MemberPlaceholder() {
  const { t } = useI18n();
  return (
    <section className="workspace-placeholder glass panel" aria-labelledby="member-placeholder-title">
      <h2 id="member-placeholder-title">{t('app.page.memberPlaceholder.title')}</h2>
      <p className="muted">{t('app.page.memberPlaceholder.body')}</p>
    </section>
  );
}

/** Right column without an active server. */
export function ChannelPlaceholder() {
  const { t } = useI18n();
  return (
    <section className="workspace-placeholder glass panel" aria-labelledby="channel-placeholder-title">
      <span className="kicker">{t('app.page.channelPlaceholder.kicker')}</span>
      <h2 id="channel-placeholder-title">{t('app.page.channelPlaceholder.title')}</h2>
      <p className="muted">{t('app.page.channelPlaceholder.body')}</p>
    </section>
  );
}

/** The friends workspace: conversation list, conversation centre and contact panel, loaded when first shown. */
const FriendsWorkspace = lazy(() => import('../social/FriendsWorkspace'));

export function FriendsWorkspaceSlot() {
  return (
    <Suspense fallback={<div className="workspace-center workspace-loading" aria-busy="true" />}>
      <FriendsWorkspace />
    </Suspense>
  );
}

// ---- voice views ----------------------------------------------------------------------------------
// One chunk for every voice view, loaded the first time one is shown.
const voiceViews = () => import('../../voice/views');
const VoiceChannelPeople = lazy(() => voiceViews().then((views) => ({ default: views.VoiceChannelPeople })));
const VoiceStageView = lazy(() => voiceViews().then((views) => ({ default: views.VoiceStageView })));
const UserPanelVoiceControls = lazy(() => voiceViews().then((views) => ({ default: views.UserPanelVoiceControls })));
const VoiceConnectionBadge = lazy(() => voiceViews().then((views) => ({ default: views.VoiceConnectionBadge })));
const ShownScreenShare = lazy(() => voiceViews().then((views) => ({ default: views.ShownScreenShare })));
const ScreenShareModal = lazy(() => voiceViews().then((views) => ({ default: views.ScreenShareModal })));
const AudioSettingsPanel = lazy(() => voiceViews().then((views) => ({ default: views.AudioSettingsPanel })));

/** The people under a voice channel row. */
export function VoiceChannelPeopleSlot(props: { serverId: string; channelId: string; reordering: boolean }) {
  return (
    <Suspense fallback={null}>
      <VoiceChannelPeople {...props} />
    </Suspense>
  );
}

/** The centre of a selected voice channel. */
export function VoiceStageSlot(props: { serverId: string; channelId: string }) {
  return (
    <Suspense fallback={<div className="workspace-center workspace-loading" aria-busy="true" />}>
      <VoiceStageView {...props} />
    </Suspense>
  );
}

/** The centre while a stream of the user's voice channel in this server is shown. */
export function ScreenShareSlot(props: { serverId: string }) {
  return (
    <Suspense fallback={<div className="workspace-center workspace-loading" aria-busy="true" />}>
      <ShownScreenShare {...props} />
    </Suspense>
  );
}

/** The stream settings dialog, while the user panel or the stream view has it open. */
export function ScreenShareDialogSlot() {
  const open = useScreenShareDialogStore((state) => state.open);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <ScreenShareModal onClose={() => useScreenShareDialogStore.getState().close()} />
    </Suspense>
  );
}

/** The user panel's voice buttons (nothing outside a voice session). */
export function UserPanelVoiceSlot() {
  return (
    <Suspense fallback={null}>
      <UserPanelVoiceControls />
    </Suspense>
  );
}

/** The voice connection badge under the user's name. */
export function VoiceBadgeSlot() {
  return (
    <Suspense fallback={null}>
      <VoiceConnectionBadge />
    </Suspense>
  );
}

/** The "Voice & video" settings tab, with the settings' language chooser first. */
export function AudioSettingsSlot({ localeSection }: { localeSection: ReactNode }) {
  return (
    <Suspense fallback={<div className="settings-tab" aria-busy="true" />}>
      <AudioSettingsPanel localeSection={localeSection} />
    </Suspense>
  );
}
