// Whether a channel layout change is on its way to the service. While one runs no other drag starts and a
// drop is ignored (the channel list reads the flag); sign-out resets it.
import { create } from 'zustand';

interface ChannelReorderState {
  reordering: boolean;
  setReordering: (reordering: boolean) => void;
  reset: () => void;
}

export const useChannelReorderStore = create<ChannelReorderState>()((set) => ({
  reordering: false,
  setReordering: (reordering) => set((state) => (state.reordering === reordering ? state : { reordering })),
  reset: () => set({ reordering: false }),
}));
