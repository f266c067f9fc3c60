// Which member card is open: the popout beside a clicked member, the full profile dialog, and the member
// menu with its moderation entries. Each holds one request at a time; the workspace page shows them.
import { create } from 'zustand';

/** Where a popout was opened from. */
export type PopoutSource = 'member-list' | 'message-author' | 'message-mention';

/** The clicked element's rectangle, in window coordinates. */
export interface AnchorRect {
  top: number;
  left: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export interface PopoutRequest {
  serverId: string;
  userId: string;
  anchorRect: AnchorRect;
  source: PopoutSource;
}

export interface ProfileRequest {
  userId: string;
  /** The server the profile was opened in; null outside a server. */
  serverId: string | null;
}

/**
 * The list's own menu, the variant opened from a message author (it sends invites and blocks itself), or the
 * voice member menu of a person under a voice channel (profile, message, invite, block and the audio controls).
 */
export type MemberMenuVariant = 'member-list' | 'message-author' | 'voice-channel';

export interface MemberMenuRequest {
  serverId: string;
  userId: string;
  /** The pointer position of the secondary click. */
  at: { x: number; y: number };
  variant: MemberMenuVariant;
}

/** A moderation dialog of the member menu. */
export type ModerationKind = 'kick' | 'timeout' | 'ban' | 'move';

export interface ModerationRequest {
  kind: ModerationKind;
  serverId: string;
  userId: string;
}

interface MemberCardsState {
  popout: PopoutRequest | null;
  profile: ProfileRequest | null;
  menu: MemberMenuRequest | null;
  dialog: ModerationRequest | null;
  openPopout: (request: PopoutRequest) => void;
  closePopout: () => void;
  openProfile: (request: ProfileRequest) => void;
  closeProfile: () => void;
  openMenu: (request: MemberMenuRequest) => void;
  closeMenu: () => void;
  openDialog: (request: ModerationRequest) => void;
  closeDialog: () => void;
  reset: () => void;
}

export const useMemberCardsStore = create<MemberCardsState>()((set) => ({
  popout: null,
  profile: null,
  menu: null,
  dialog: null,
  // A popout and a menu never show together: opening one closes the other.
  openPopout: (popout) => set({ popout, menu: null }),
  closePopout: () => set((state) => (state.popout ? { popout: null } : state)),
  openProfile: (profile) => set({ profile, popout: null, menu: null }),
  closeProfile: () => set((state) => (state.profile ? { profile: null } : state)),
  openMenu: (menu) => set({ menu, popout: null }),
  closeMenu: () => set((state) => (state.menu ? { menu: null } : state)),
  openDialog: (dialog) => set({ dialog, menu: null }),
  closeDialog: () => set((state) => (state.dialog ? { dialog: null } : state)),
  reset: () => set({ popout: null, profile: null, menu: null, dialog: null }),
}));

/** The rectangle of an element as a plain record. */
export function anchorOf(element: Element): AnchorRect {
  const { top, left, right, bottom, width, height } = element.getBoundingClientRect();
  return { top, left, right, bottom, width, height };
}
