import { useEffect, useRef, useState } from 'react';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { useConnectionStore } from '../../core/realtime/connectionStore';
import { stopHub } from '../../core/realtime/hub';
import { useServerStore } from '../../core/servers/serverStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { watchPendingInvite } from '../../desktop/deepLinks';
import { initPushToTalk } from '../../voice/pushToTalk';
import { AdminDialogHost } from '../admin/AdminDialogHost';
import { MemberCardsHost } from '../members/MemberCardsHost';
import { SettingsHost } from '../settings/SettingsHost';
import { bootWorkspace, fetchAfterBoot, type BootOutcome } from './boot';
import { BottomRail } from './BottomRail';
import { ChannelContent } from './ChannelContent';
import { ChannelNav } from './ChannelNav';
import { ConnectionBanner } from './ConnectionBanner';
import { EmptyState } from './EmptyState';
import { LoadingCard } from './LoadingCard';
import { usePageMeasure } from './pageMeasure';
import { installRegionKeys, skipToComposer } from './regions';
import { useI18n } from '../../core/i18n';
import { proposeInvite, watchConversationSelection } from './navigation';
import type { RequestRemoval } from './ServerDock';
import { ServerRemovalDialog, type RemovalRequest } from './ServerRemovalDialog';
import { ChannelPlaceholder, FriendsWorkspaceSlot, MemberListSlot, MemberPlaceholder, ScreenShareDialogSlot } from './slots';
import './workspace.css';
import { warnFailure } from '../../core/diagnostics';
import { whenIdle } from '../../core/idle';

type Phase = 'booting' | 'ready' | 'withoutServers';

const warnPreload = (error: unknown) => warnFailure('[app] loading the channel view failed', error);

const phaseOf = (outcome: BootOutcome): Phase => (outcome.serversLoaded ? 'ready' : 'withoutServers');

/** The signed-in stage: the loading card while the session boots, then the workspace grid and the rail. */
export function WorkspacePage() {
  const [phase, setPhase] = useState<Phase>('booting');
  const [removal, setRemoval] = useState<RemovalRequest | null>(null);
  const workspace = useWorkspaceStore((state) => state.activeWorkspace);
  const hubStatus = useConnectionStore((state) => state.status);
  const pageRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    let cancelIdle = () => {};
    // The channel view's code comes while the boot's requests run, not after them.
    void import('../timeline/ChannelViewBody').catch(warnPreload);
    bootWorkspace().then(
      (outcome) => {
        if (!live) return;
        setPhase(phaseOf(outcome));
        // The background fetches wait for a quiet moment, so the first channel's messages go first.
        if (outcome.serversLoaded) cancelIdle = whenIdle(() => void fetchAfterBoot());
      },
      (error: unknown) => {
        warnFailure('[app] boot failed', error);
        if (live) setPhase('withoutServers');
      },
    );
    const stopSelection = watchConversationSelection();
    return () => {
      live = false;
      cancelIdle();
      stopSelection();
      // The notification center and the hub belong to the signed-in page.
      useNotificationStore.getState().reset();
      void stopHub();
    };
  }, []);

  // Invites that arrived before the workspace was ready (start address, deep links, sign-in) join now.
  const ready = phase !== 'booting';
  useEffect(() => (ready ? watchPendingInvite((code) => void proposeInvite(code)) : undefined), [ready]);

  // While signed in (this page is shown) the push-to-talk shortcut follows the preferences; leaving releases it.
  useEffect(() => {
    let stop: (() => Promise<void>) | null = null;
    let live = true;
    void initPushToTalk().then((stopping) => {
      if (live) stop = stopping;
      else void stopping();
    });
    return () => {
      live = false;
      void stop?.();
    };
  }, []);

  // Without a server list the hub was never started; once the banner's Reconnect brought it up, boot again.
  useEffect(() => {
    if (phase !== 'withoutServers' || hubStatus !== 'connected') return;
    let live = true;
    bootWorkspace().then(
      (outcome) => {
        if (live && outcome.serversLoaded) setPhase('ready');
      },
      (error: unknown) => warnFailure('[app] boot failed', error),
    );
    return () => {
      live = false;
    };
  }, [phase, hubStatus]);

  usePageMeasure(pageRef, phase !== 'booting');
  const { t } = useI18n();
  useEffect(() => {
    const page = pageRef.current;
    return page ? installRegionKeys(page) : undefined;
  }, [phase]);

  if (phase === 'booting') return <LoadingCard />;

  const requestRemoval: RequestRemoval = (server, kind, origin) => setRemoval({ server, kind, origin });
  return (
    <div className="workspace-page" ref={pageRef}>
      <a
        className="skip-link"
        href="#composer"
        onClick={(event) => {
          event.preventDefault();
          if (pageRef.current) skipToComposer(pageRef.current);
        }}
      >
        {t('app.skip.toComposer')}
      </a>
      <ConnectionBanner />
      <div className={workspace === 'friends' ? 'workspace-grid is-friends' : 'workspace-grid is-server'}>
        {workspace === 'friends' ? <FriendsWorkspaceSlot /> : <ServerWorkspace onRequestRemoval={requestRemoval} />}
      </div>
      <BottomRail onRequestRemoval={requestRemoval} />
      {removal ? <ServerRemovalDialog request={removal} onClose={() => setRemoval(null)} /> : null}
      <SettingsHost />
      <AdminDialogHost />
      <ScreenShareDialogSlot />
      <MemberCardsHost />
    </div>
  );
}

/** The three columns of the server workspace: members, channel content, channel navigation. */
function ServerWorkspace({ onRequestRemoval }: { onRequestRemoval: RequestRemoval }) {
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === state.activeServerId) ?? null);
  return (
    <>
      <div className="workspace-left">{server ? <MemberListSlot serverId={server.id} /> : <MemberPlaceholder />}</div>
      <div className="workspace-center glass panel">{server ? <ChannelContent serverId={server.id} /> : <EmptyState />}</div>
      <div className="workspace-right">
        {server ? <ChannelNav key={server.id} server={server} onRequestRemoval={onRequestRemoval} /> : <ChannelPlaceholder />}
      </div>
    </>
  );
}
