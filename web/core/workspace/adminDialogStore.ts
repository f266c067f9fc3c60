// Which administration dialog is open. One at a time: opening one replaces the other. The dialogs
// themselves are loaded on first use by the workspace.
import { create } from 'zustand';
import type { InvitePreview } from '../api/records';
import type { DropTarget, LayoutItem } from '../servers/channelLayout';

export type AdminDialog =
  | { kind: 'createOrJoin' }
  | { kind: 'serverSettings'; serverId: string }
  | { kind: 'invite'; serverId: string }
  /** An invite that arrived by a link or an address, waiting for the person's Join. */
  | { kind: 'inviteProposal'; code: string; invite: InvitePreview }
  | { kind: 'createEntity'; serverId: string; entity: 'channel' | 'category'; categoryId: string | null; target: DropTarget | null }
  | { kind: 'editEntity'; serverId: string; item: LayoutItem }
  | { kind: 'deleteEntity'; serverId: string; item: LayoutItem }
  | { kind: 'entityPermissions'; serverId: string; item: LayoutItem };

interface AdminDialogState {
  dialog: AdminDialog | null;
  open: (dialog: AdminDialog) => void;
  close: () => void;
  reset: () => void;
}

export const useAdminDialogStore = create<AdminDialogState>()((set) => ({
  dialog: null,
  open: (dialog) => set({ dialog }),
  close: () => set({ dialog: null }),
  reset: () => set({ dialog: null }),
}));

export const openAdminDialog = (dialog: AdminDialog) => useAdminDialogStore.getState().open(dialog);
export const closeAdminDialog = () => useAdminDialogStore.getState().close();
