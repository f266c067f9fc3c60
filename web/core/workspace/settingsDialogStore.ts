// Whether the settings dialog is open, and on which tab. The profile card and the voice views open it; the
// workspace page shows it while `tab` is set.
import { create } from 'zustand';

export type SettingsTab = 'profile' | 'server' | 'audio' | 'app';

interface SettingsDialogState {
  /** The tab shown; null while the dialog is closed. */
  tab: SettingsTab | null;
  open: (tab?: SettingsTab) => void;
  showTab: (tab: SettingsTab) => void;
  close: () => void;
  reset: () => void;
}

export const useSettingsDialogStore = create<SettingsDialogState>()((set) => ({
  tab: null,
  open: (tab = 'audio') => set({ tab }),
  showTab: (tab) => set((state) => (state.tab === null ? state : { tab })),
  close: () => set({ tab: null }),
  reset: () => set({ tab: null }),
}));
