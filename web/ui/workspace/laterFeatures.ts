// The doors to views that later parts of the app bring. Each is null until its view exists, and the
// controls that lead there are shown disabled with the tooltip "Not available in this version yet" rather
// than as a click that does nothing. A part that arrives puts its opener here.

import { buildChannelTree } from '../../core/servers/channelTree';
import { useServerStore } from '../../core/servers/serverStore';
import { openAdminDialog } from '../../core/workspace/adminDialogStore';
import { useSettingsDialogStore, type SettingsTab } from '../../core/workspace/settingsDialogStore';

export type { SettingsTab };

export interface LaterFeatures {
  /** The dialog that creates a server or joins one with an invite code. */
  openCreateOrJoinServer: (() => void) | null;
  /** Server settings of a server that is already open. */
  openServerSettings: ((serverId: string) => void) | null;
  openInviteDialog: ((serverId: string) => void) | null;
  openCreateChannel: ((serverId: string) => void) | null;
  openCreateCategory: ((serverId: string) => void) | null;
  /** The settings dialog on one of its tabs. */
  openSettings: ((tab: SettingsTab) => void) | null;
}

const createAtEnd = (serverId: string, entity: 'channel' | 'category') => {
  const { categories, channels } = useServerStore.getState();
  const end = buildChannelTree(categories[serverId] ?? [], channels[serverId] ?? []).length;
  openAdminDialog({ kind: 'createEntity', serverId, entity, categoryId: null, target: { scope: 'top-level', index: end } });
};

export const laterFeatures: Readonly<LaterFeatures> = {
  openCreateOrJoinServer: () => openAdminDialog({ kind: 'createOrJoin' }),
  openServerSettings: (serverId) => openAdminDialog({ kind: 'serverSettings', serverId }),
  openInviteDialog: (serverId) => openAdminDialog({ kind: 'invite', serverId }),
  openCreateChannel: (serverId) => createAtEnd(serverId, 'channel'),
  openCreateCategory: (serverId) => createAtEnd(serverId, 'category'),
  openSettings: (tab) => useSettingsDialogStore.getState().open(tab),
};
