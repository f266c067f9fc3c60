// The social store: friends, friend requests both ways, blocks both ways and the user search.
import { create } from 'zustand';
import type { Presence } from '../presence/values';
import { emptySocialOverview, type SocialOverview, type UserSearchResult } from './records';

export interface SocialState extends SocialOverview {
  overviewLoaded: boolean;
  overviewLoading: boolean;
  searchQuery: string;
  searchResults: UserSearchResult[];
  searchLoading: boolean;
}

/** New profile fields of one user; `username` is optional. */
export interface UserProfileChanges {
  displayName: string | null;
  avatarUrl: string | null;
  username?: string | null;
}

export interface SocialActions {
  applyOverview: (overview: SocialOverview) => void;
  setOverviewLoading: (loading: boolean) => void;
  updateFriendStatus: (userId: string, status: Presence) => void;
  updateUserProfile: (userId: string, changes: UserProfileChanges) => void;
  removeFriend: (userId: string) => void;
  setSearchQuery: (query: string) => void;
  setSearchResults: (results: UserSearchResult[]) => void;
  setSearchLoading: (loading: boolean) => void;
  clearSearch: () => void;
  reset: () => void;
}

export type SocialStore = SocialState & SocialActions;

const initialState = (): SocialState => ({
  ...emptySocialOverview(),
  overviewLoaded: false,
  overviewLoading: false,
  searchQuery: '',
  searchResults: [],
  searchLoading: false,
});

interface ProfileFields {
  displayName: string;
  avatarUrl: string | null;
  username: string;
}

/** Replaces the entries of `userIdOf` = userId with `change`; the same list when none matches. */
function mapUser<T>(list: T[], userIdOf: (entry: T) => string, userId: string, change: (entry: T) => T): T[] {
  let out: T[] | null = null;
  for (let i = 0; i < list.length; i++) if (userIdOf(list[i]) === userId) (out ??= list.slice())[i] = change(list[i]);
  return out ?? list;
}

/** Each field taken only when it is given and not null. */
function takeGiven<T extends ProfileFields>(entry: T, changes: UserProfileChanges): T {
  return {
    ...entry,
    displayName: changes.displayName ?? entry.displayName,
    avatarUrl: changes.avatarUrl ?? entry.avatarUrl,
    username: changes.username ?? entry.username,
  };
}

export const useSocialStore = create<SocialStore>()((set) => ({
  ...initialState(),

  applyOverview: (overview) =>
    set({
      friends: overview.friends,
      incomingRequests: overview.incomingRequests,
      outgoingRequests: overview.outgoingRequests,
      blockedUsers: overview.blockedUsers,
      blockedByUsers: overview.blockedByUsers,
      overviewLoaded: true,
      overviewLoading: false,
    }),
  setOverviewLoading: (overviewLoading) => set({ overviewLoading }),
  updateFriendStatus: (userId, status) =>
    set((state) => {
      const friends = mapUser(
        state.friends,
        (f) => f.userId,
        userId,
        (f) => (f.status === status ? f : { ...f, status }),
      );
      return friends === state.friends ? state : { friends };
    }),
  updateUserProfile: (userId, changes) =>
    set((state) => {
      const byUser = <T extends { userId: string }>(entry: T) => entry.userId;
      const byRequest = (entry: { user: { userId: string } }) => entry.user.userId;
      // A friend takes the fields as given (a null avatar clears it); everywhere else only non-null values.
      const friends = mapUser(state.friends, byUser, userId, (friend) => ({
        ...friend,
        displayName: changes.displayName ?? friend.displayName,
        avatarUrl: changes.avatarUrl,
        ...(changes.username !== undefined && changes.username !== null ? { username: changes.username } : {}),
      }));
      const incomingRequests = mapUser(state.incomingRequests, byRequest, userId, (r) => ({ ...r, user: takeGiven(r.user, changes) }));
      const outgoingRequests = mapUser(state.outgoingRequests, byRequest, userId, (r) => ({ ...r, user: takeGiven(r.user, changes) }));
      const blockedUsers = mapUser(state.blockedUsers, byUser, userId, (b) => takeGiven(b, changes));
      const blockedByUsers = mapUser(state.blockedByUsers, byUser, userId, (b) => takeGiven(b, changes));
      const searchResults = mapUser(state.searchResults, byUser, userId, (r) => takeGiven(r, changes));
      const next = { friends, incomingRequests, outgoingRequests, blockedUsers, blockedByUsers, searchResults };
      return (Object.keys(next) as (keyof typeof next)[]).some((key) => next[key] !== state[key]) ? next : state;
    }),
  removeFriend: (userId) =>
    set((state) => {
      const friends = state.friends.filter((friend) => friend.userId !== userId);
      return friends.length === state.friends.length ? state : { friends };
    }),
  setSearchQuery: (searchQuery) => set({ searchQuery }),
  setSearchResults: (searchResults) => set({ searchResults }),
  setSearchLoading: (searchLoading) => set({ searchLoading }),
  clearSearch: () => set({ searchQuery: '', searchResults: [], searchLoading: false }),
  reset: () => set(initialState()),
}));
