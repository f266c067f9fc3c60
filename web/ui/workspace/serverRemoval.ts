// Deleting a server (its owner) or leaving it (everybody else), once the confirmation dialog agreed.
import { describeError } from '../../core/api/errors';
import { serverApi } from '../../core/api/modules/servers';
import { t } from '../../core/i18n';
import { leaveServer } from '../../core/realtime/hub';
import type { Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { error as showError, success as showSuccess } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { openServerFromView } from './navigation';
import { inVoiceChannelAmong } from './workspaceVoice';
import { voiceEngine } from '../../core/calls/voiceEngine';
import { warnFailure } from '../../core/diagnostics';

export type RemovalKind = 'delete' | 'leave';

/** Where the removal was asked for: the dock opens the next server after it, the server menu goes home. */
export type RemovalOrigin = 'dock' | 'serverMenu';

/** The owner deletes a server; everybody else leaves it. */
export function removalKindFor(server: Pick<Server, 'ownerId'>, userId: string | null | undefined): RemovalKind {
  return userId && server.ownerId === userId ? 'delete' : 'leave';
}

/**
 * Deletes or leaves the server: voice is left first when the user is in one of its voice channels; then
 * the service, the hub group and the store. When it was the server on screen, the first remaining server
 * opens (from the dock) or the friends workspace does (from the server menu). A failure is shown and passed
 * on, so the dialog stays open.
 */
export async function removeServer(server: Pick<Server, 'id'>, kind: RemovalKind, origin: RemovalOrigin): Promise<void> {
  const before = useServerStore.getState();
  const wasOnScreen = before.activeServerId === server.id && useWorkspaceStore.getState().activeWorkspace === 'server';
  const channelIds = (before.channels[server.id] ?? []).map((channel) => channel.id);
  try {
    if (before.activeServerId === server.id && inVoiceChannelAmong(channelIds)) await voiceEngine().leaveVoiceChannel();
    if (kind === 'delete') await serverApi.delete(server.id);
    else await serverApi.leave(server.id);
  } catch (error) {
    showError(describeError(error, kind === 'delete' ? 'serverManage.error.delete' : 'serverManage.error.leave'));
    throw error;
  }
  void leaveServer(server.id).catch((error: unknown) => warnFailure('[app] leaving the server group failed', error));
  useServerStore.getState().removeServer(server.id);
  showSuccess(t(kind === 'delete' ? 'serverManage.success.delete' : 'serverManage.success.leave'));
  if (origin === 'serverMenu') {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    return;
  }
  const next = useServerStore.getState().servers[0];
  if (wasOnScreen && next) await openServerFromView(next.id);
}
