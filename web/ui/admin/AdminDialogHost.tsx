import { lazy, Suspense } from 'react';
import { useAdminDialogStore } from '../../core/workspace/adminDialogStore';
import { InviteProposalDialog } from '../workspace/InviteProposalDialog';

// Each dialog's code is fetched the first time it opens, so the start-up script stays small.
const CreateOrJoinDialog = lazy(() => import('./CreateOrJoinDialog'));
const ServerSettingsDialog = lazy(() => import('./settings/ServerSettingsDialog'));
const InviteDialog = lazy(() => import('./InviteDialog'));
const ChannelDialogs = lazy(() => import('./channels/ChannelDialogs'));

/** The open administration dialog, if any. */
export function AdminDialogHost() {
  const dialog = useAdminDialogStore((state) => state.dialog);
  const close = useAdminDialogStore((state) => state.close);
  if (!dialog) return null;
  return (
    <Suspense fallback={null}>
      {dialog.kind === 'createOrJoin' ? <CreateOrJoinDialog onClose={close} /> : null}
      {dialog.kind === 'serverSettings' ? <ServerSettingsDialog key={dialog.serverId} serverId={dialog.serverId} onClose={close} /> : null}
      {dialog.kind === 'invite' ? <InviteDialog serverId={dialog.serverId} onClose={close} /> : null}
      {dialog.kind === 'inviteProposal' ? (
        <InviteProposalDialog key={dialog.code} code={dialog.code} invite={dialog.invite} onClose={close} />
      ) : null}
      {dialog.kind === 'createEntity' ||
      dialog.kind === 'editEntity' ||
      dialog.kind === 'deleteEntity' ||
      dialog.kind === 'entityPermissions' ? (
        <ChannelDialogs dialog={dialog} onClose={close} />
      ) : null}
    </Suspense>
  );
}
