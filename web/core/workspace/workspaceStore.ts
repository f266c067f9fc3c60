import { create } from 'zustand';

export type Workspace = 'server' | 'friends';

/** A person a direct conversation is being started with before it exists. */
export interface DirectContact {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
  directConversationId: string | null;
}

interface WorkspaceFields {
  activeWorkspace: Workspace;
  selectedFriendId: string | null;
  selectedConversationId: string | null;
  selectedDirectContact: DirectContact | null;
}

interface WorkspaceState extends WorkspaceFields {
  setActiveWorkspace: (workspace: Workspace) => void;
  setSelectedFriendId: (id: string | null) => void;
  setSelectedConversationId: (id: string | null) => void;
  setSelectedDirectContact: (contact: DirectContact | null) => void;
  updateSelectedDirectConversationId: (userId: string, conversationId: string) => void;
  reset: () => void;
}

const initial: WorkspaceFields = {
  activeWorkspace: 'server',
  selectedFriendId: null,
  selectedConversationId: null,
  selectedDirectContact: null,
};

export const useWorkspaceStore = create<WorkspaceState>()((set, get) => ({
  ...initial,
  setActiveWorkspace: (activeWorkspace) => set({ activeWorkspace }),
  setSelectedFriendId: (id) => set({ selectedFriendId: id, selectedConversationId: null, selectedDirectContact: null }),
  setSelectedConversationId: (id) => set({ selectedConversationId: id, selectedFriendId: null, selectedDirectContact: null }),
  setSelectedDirectContact: (contact) => set({ selectedDirectContact: contact, selectedFriendId: null, selectedConversationId: null }),
  updateSelectedDirectConversationId: (userId, conversationId) => {
    const contact = get().selectedDirectContact;
    if (!contact || contact.userId !== userId) return;
    set({
      selectedConversationId: conversationId,
      selectedDirectContact: { ...contact, directConversationId: conversationId },
    });
  },
  reset: () => set({ ...initial }),
}));
