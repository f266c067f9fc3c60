// Whether the dialog that starts (or retunes) the user's screen share is open. The user panel's share
// button and the stream view open it; the shell draws the dialog while it is open.
import { create } from 'zustand';

interface ScreenShareDialogState {
  open: boolean;
  show: () => void;
  close: () => void;
}

export const useScreenShareDialogStore = create<ScreenShareDialogState>()((set) => ({
  open: false,
  show: () => set({ open: true }),
  close: () => set({ open: false }),
}));
