// The voice store: which voice session the user is in, who is in it, who is in every other voice channel and
// conversation call the client knows of, the user's own microphone, deafen and connection state, and the
// screen shares of the current room. The voice engine writes the session; server loads and realtime events
// write the presence lists. Every action replaces what it changes; lists are never changed in place.
import { create } from 'zustand';
import type { VoiceParticipant } from '../core/calls/participant';

export type { VoiceParticipant };

/** A track handle of the media library; the store only holds it. */
export type VoiceTrackHandle = object;

export interface VoiceScreenShare {
  userId: string;
  displayName: string;
  label: string;
  surfaceLabel: string;
  isLocal: boolean;
  videoTrack: VoiceTrackHandle | null;
  audioTrack: VoiceTrackHandle | null;
}

export interface ScreenSharePreferences {
  resolution: '720p' | '900p' | '1080p';
  frameRate: 30 | 60;
  includeAudio: boolean;
  contentHint: 'motion' | 'detail' | 'text';
}

export type VoiceScope = 'channel' | 'conversation';
export type ConnectionQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** A room of the media library; the store only holds it. */
export type VoiceRoomHandle = object;

export interface VoiceState {
  activeScope: VoiceScope | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  room: VoiceRoomHandle | null;
  participants: VoiceParticipant[];
  channelParticipants: Record<string, VoiceParticipant[]>;
  conversationParticipants: Record<string, VoiceParticipant[]>;
  isMuted: boolean;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  isDeafened: boolean;
  connecting: boolean;
  connectionQuality: ConnectionQuality;
  screenShares: VoiceScreenShare[];
  activeScreenShareUserId: string | null;
  screenShareStarting: boolean;
  screenSharePreferences: ScreenSharePreferences;
}

export type ParticipantChanges = Partial<Omit<VoiceParticipant, 'userId'>>;

export interface VoiceActions {
  setRoom: (room: VoiceRoomHandle | null) => void;
  setActiveChannel: (channelId: string | null) => void;
  setActiveConversation: (conversationId: string | null) => void;
  setParticipants: (participants: VoiceParticipant[]) => void;
  setChannelParticipantsSnapshot: (channelIds: string[], byChannel: Record<string, VoiceParticipant[]>) => void;
  setConversationParticipantsSnapshot: (conversationIds: string[], byConversation: Record<string, VoiceParticipant[]>) => void;
  updateUserProfile: (userId: string, changes: Pick<ParticipantChanges, 'displayName' | 'avatarUrl'>) => void;
  updateParticipant: (userId: string, changes: ParticipantChanges) => void;
  addParticipant: (participant: VoiceParticipant) => void;
  removeParticipant: (userId: string) => void;
  upsertChannelParticipant: (channelId: string, participant: VoiceParticipant) => void;
  removeChannelParticipant: (channelId: string, userId: string) => void;
  upsertConversationParticipant: (conversationId: string, participant: VoiceParticipant) => void;
  removeConversationParticipant: (conversationId: string, userId: string) => void;
  setMuted: (muted: boolean) => void;
  setSessionPublishCapabilities: (capabilities: { canPublishMicrophone: boolean; canShareScreen: boolean }) => void;
  setManualMutePreference: (muted: boolean) => void;
  setPushToTalkPressed: (pressed: boolean) => void;
  setDeafened: (deafened: boolean) => void;
  setConnecting: (connecting: boolean) => void;
  setConnectionQuality: (quality: ConnectionQuality) => void;
  setScreenShares: (shares: VoiceScreenShare[]) => void;
  setActiveScreenShare: (userId: string | null) => void;
  setScreenShareStarting: (starting: boolean) => void;
  setScreenSharePreferences: (preferences: ScreenSharePreferences) => void;
  resetConnection: () => void;
  resetAll: () => void;
}

export type VoiceStore = VoiceState & VoiceActions;

export const DEFAULT_SCREEN_SHARE_PREFERENCES: ScreenSharePreferences = {
  resolution: '1080p',
  frameRate: 30,
  includeAudio: false,
  contentHint: 'text',
};

const initialState = (): VoiceState => ({
  activeScope: null,
  activeChannelId: null,
  activeConversationId: null,
  room: null,
  participants: [],
  channelParticipants: {},
  conversationParticipants: {},
  isMuted: false,
  canPublishMicrophone: false,
  canShareScreen: false,
  manualMutePreference: false,
  pushToTalkPressed: false,
  isDeafened: false,
  connecting: false,
  connectionQuality: 'unknown',
  screenShares: [],
  activeScreenShareUserId: null,
  screenShareStarting: false,
  screenSharePreferences: { ...DEFAULT_SCREEN_SHARE_PREFERENCES },
});

const copies = (list: readonly VoiceParticipant[]) => list.map((participant) => ({ ...participant }));

/** The list without that user, then the copy appended: one record per user, in order of latest arrival. */
function withUpserted(list: readonly VoiceParticipant[] | undefined, participant: VoiceParticipant): VoiceParticipant[] {
  return [...(list ?? []).filter((p) => p.userId !== participant.userId), { ...participant }];
}

const without = (list: readonly VoiceParticipant[] | undefined, userId: string) => (list ?? []).filter((p) => p.userId !== userId);

const changesAnything = (participant: VoiceParticipant, changes: ParticipantChanges) =>
  (Object.keys(changes) as (keyof ParticipantChanges)[]).some((field) => changes[field] !== participant[field]);

/**
 * Merges the changes into that user's records; the same list when the user is not in it or nothing differs
 * (the speaking detector writes the same flag every frame, and nobody is told of that).
 */
function withChanged(list: VoiceParticipant[], userId: string, changes: ParticipantChanges): VoiceParticipant[] {
  if (!list.some((p) => p.userId === userId && changesAnything(p, changes))) return list;
  return list.map((p) => (p.userId === userId ? { ...p, ...changes } : p));
}

/** The map key of the active session's list and which map it is in, or none outside a session. */
function activeList(state: VoiceState): { map: 'channelParticipants' | 'conversationParticipants'; id: string } | null {
  if (state.activeScope === 'channel' && state.activeChannelId) return { map: 'channelParticipants', id: state.activeChannelId };
  if (state.activeScope === 'conversation' && state.activeConversationId)
    return { map: 'conversationParticipants', id: state.activeConversationId };
  return null;
}

/**
 * The change of `participants` mirrored into the active scope's list; the state itself when neither the live
 * list nor the active list changed.
 */
function mirrored(
  state: VoiceState,
  participants: VoiceParticipant[],
  scopeList: (current: VoiceParticipant[] | undefined) => VoiceParticipant[],
): Partial<VoiceState> | VoiceState {
  const active = activeList(state);
  if (!active) return participants === state.participants ? state : { participants };
  const map = state[active.map];
  const current = map[active.id];
  const next = scopeList(current);
  if (participants === state.participants && next === current) return state;
  return { participants, [active.map]: next === current ? map : { ...map, [active.id]: next } };
}

function snapshot(ids: readonly string[], byId: Record<string, VoiceParticipant[]>, current: Record<string, VoiceParticipant[]>) {
  const next = { ...current };
  for (const id of ids) next[id] = copies(byId[id] ?? []);
  return next;
}

function sharesWithout(state: VoiceState, userId: string) {
  const screenShares = state.screenShares.filter((share) => share.userId !== userId);
  return {
    screenShares: screenShares.length === state.screenShares.length ? state.screenShares : screenShares,
    activeScreenShareUserId: state.activeScreenShareUserId === userId ? null : state.activeScreenShareUserId,
  };
}

export const useVoiceStore = create<VoiceStore>()((set) => ({
  ...initialState(),

  setRoom: (room) => set({ room }),
  setActiveChannel: (channelId) =>
    set({ activeScope: channelId ? 'channel' : null, activeChannelId: channelId, activeConversationId: null }),
  setActiveConversation: (conversationId) =>
    set({ activeScope: conversationId ? 'conversation' : null, activeConversationId: conversationId, activeChannelId: null }),

  setParticipants: (participants) =>
    set((state) => {
      const list = copies(participants);
      return mirrored(state, list, () => list);
    }),

  setChannelParticipantsSnapshot: (channelIds, byChannel) =>
    set((state) => ({ channelParticipants: snapshot(channelIds, byChannel, state.channelParticipants) })),
  setConversationParticipantsSnapshot: (conversationIds, byConversation) =>
    set((state) => ({ conversationParticipants: snapshot(conversationIds, byConversation, state.conversationParticipants) })),

  updateUserProfile: (userId, changes) =>
    set((state) => {
      const everywhere = (map: Record<string, VoiceParticipant[]>) => {
        let out: Record<string, VoiceParticipant[]> | null = null;
        for (const [id, list] of Object.entries(map)) {
          const next = withChanged(list, userId, changes);
          if (next !== list) (out ??= { ...map })[id] = next;
        }
        return out ?? map;
      };
      const displayName = changes.displayName;
      const screenShares =
        displayName !== undefined && state.screenShares.some((share) => share.userId === userId)
          ? state.screenShares.map((share) => (share.userId === userId ? { ...share, displayName } : share))
          : state.screenShares;
      return {
        participants: withChanged(state.participants, userId, changes),
        channelParticipants: everywhere(state.channelParticipants),
        conversationParticipants: everywhere(state.conversationParticipants),
        screenShares,
      };
    }),

  updateParticipant: (userId, changes) =>
    set((state) => {
      const participants = withChanged(state.participants, userId, changes);
      // The active list follows; when it has no entry yet, it starts as a copy of the live list.
      return mirrored(state, participants, (current) => (current ? withChanged(current, userId, changes) : participants.slice()));
    }),

  addParticipant: (participant) =>
    set((state) => mirrored(state, withUpserted(state.participants, participant), (current) => withUpserted(current, participant))),

  removeParticipant: (userId) =>
    set((state) => ({
      ...mirrored(state, without(state.participants, userId), (current) => without(current, userId)),
      ...sharesWithout(state, userId),
    })),

  upsertChannelParticipant: (channelId, participant) =>
    set((state) => ({
      channelParticipants: { ...state.channelParticipants, [channelId]: withUpserted(state.channelParticipants[channelId], participant) },
    })),
  removeChannelParticipant: (channelId, userId) =>
    set((state) => ({
      channelParticipants: { ...state.channelParticipants, [channelId]: without(state.channelParticipants[channelId], userId) },
    })),
  upsertConversationParticipant: (conversationId, participant) =>
    set((state) => ({
      conversationParticipants: {
        ...state.conversationParticipants,
        [conversationId]: withUpserted(state.conversationParticipants[conversationId], participant),
      },
    })),
  removeConversationParticipant: (conversationId, userId) =>
    set((state) => ({
      conversationParticipants: {
        ...state.conversationParticipants,
        [conversationId]: without(state.conversationParticipants[conversationId], userId),
      },
    })),

  setMuted: (isMuted) => set({ isMuted }),
  setSessionPublishCapabilities: ({ canPublishMicrophone, canShareScreen }) => set({ canPublishMicrophone, canShareScreen }),
  setManualMutePreference: (manualMutePreference) => set({ manualMutePreference }),
  setPushToTalkPressed: (pushToTalkPressed) => set({ pushToTalkPressed }),
  setDeafened: (isDeafened) => set({ isDeafened }),
  setConnecting: (connecting) => set({ connecting }),
  setConnectionQuality: (connectionQuality) => set({ connectionQuality }),
  setScreenShares: (screenShares) =>
    set((state) => ({
      screenShares,
      activeScreenShareUserId: screenShares.some((share) => share.userId === state.activeScreenShareUserId)
        ? state.activeScreenShareUserId
        : null,
    })),
  setActiveScreenShare: (activeScreenShareUserId) => set({ activeScreenShareUserId }),
  setScreenShareStarting: (screenShareStarting) => set({ screenShareStarting }),
  setScreenSharePreferences: (screenSharePreferences) => set({ screenSharePreferences }),

  resetConnection: () =>
    set((state) => ({
      ...initialState(),
      channelParticipants: state.channelParticipants,
      conversationParticipants: state.conversationParticipants,
    })),
  resetAll: () => set(initialState()),
}));
