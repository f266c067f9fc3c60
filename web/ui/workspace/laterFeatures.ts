// The doors to views that later parts of the app bring. Each is null until its view exists, and the
// controls that lead there are shown disabled with the tooltip "Not available in this version yet" rather
// than as a click that does nothing. A part that arrives puts its opener here.

export type SettingsTab = 'profile' | 'audio';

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
  /** A user's profile dialog, in a server when one is given. */
  openProfile: ((userId: string, serverId: string | null) => void) | null;
  openNotificationCenter: (() => void) | null;
}

export const laterFeatures: Readonly<LaterFeatures> = {
  openCreateOrJoinServer: null,
  openServerSettings: null,
  openInviteDialog: null,
  openCreateChannel: null,
  openCreateCategory: null,
  openSettings: null,
  openProfile: null,
  openNotificationCenter: null,
};
