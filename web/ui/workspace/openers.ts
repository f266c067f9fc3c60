// The dialogs the workspace's buttons and menus open: creating or joining a server, a server's settings,
// its invite dialog, a new channel or category at the end of its list, and the settings dialog on a tab.
import { buildChannelTree } from '../../core/servers/channelTree';
import { useServerStore } from '../../core/servers/serverStore';
import { openAdminDialog } from '../../core/workspace/adminDialogStore';
import { useSettingsDialogStore, type SettingsTab } from '../../core/workspace/settingsDialogStore';

export function openCreateOrJoinServer(): void {
  openAdminDialog({ kind: 'createOrJoin' });
}

export function openServerSettings(serverId: string): void {
  openAdminDialog({ kind: 'serverSettings', serverId });
}

export function openInviteDialog(serverId: string): void {
  openAdminDialog({ kind: 'invite', serverId });
}

function createAtEnd(serverId: string, entity: 'channel' | 'category'): void {
  const { categories, channels } = useServerStore.getState();
  const end = buildChannelTree(categories[serverId] ?? [], channels[serverId] ?? []).length;
  openAdminDialog({ kind: 'createEntity', serverId, entity, categoryId: null, target: { scope: 'top-level', index: end } });
}

export function openCreateChannel(serverId: string): void {
  createAtEnd(serverId, 'channel');
}

export function openCreateCategory(serverId: string): void {
  createAtEnd(serverId, 'category');
}

export function openSettings(tab: SettingsTab): void {
  useSettingsDialogStore.getState().open(tab);
}
