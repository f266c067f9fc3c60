// The server store: the server list, each server's structure (categories, channels, members, the paged
// member directory, roles, commands) and which server and channel are active. REST answers and hub events
// write it through these actions; every action replaces only the lists it changes and keeps the identity of
// untouched records, and an action that finds nothing to change leaves the state as it is.
import { create } from 'zustand';
import { IdMap } from '../idMap';
import type { Presence } from '../presence/values';
import type { MemberDirectoryPage } from '../api/records';
import type { Category, Channel, Command, Member, Role, Server } from './records';
import { mergeMembersByUserId, patchMember, statusesOf, withoutKey } from './serverLists';

export interface MemberDirectoryState {
  nextCursor: string | null;
  loading: boolean;
}

type ByServer<T> = Record<string, T>;

export interface ServerState {
  servers: Server[];
  activeServerId: string | null;
  categories: ByServer<Category[]>;
  channels: ByServer<Channel[]>;
  members: ByServer<Member[]>;
  memberDirectory: ByServer<Member[]>;
  memberDirectoryState: ByServer<MemberDirectoryState>;
  roles: ByServer<Role[]>;
  commands: ByServer<Command[]>;
  activeChannelId: string | null;
  activeTextChannelId: string | null;
  /**
   * The presence of every user listed in any server, one entry per user: the one place that owns a member's
   * status. Member lists and directory pages write their members' statuses here when they arrive; status
   * changes write only here. Read it through `memberStatus`.
   */
  memberStatuses: IdMap<Presence>;
}

export type MemberProfileChanges = Partial<Pick<Member, 'displayName' | 'avatarUrl' | 'username'>>;

export interface ServerActions {
  setServers: (servers: Server[]) => void;
  addServer: (server: Server) => void;
  updateServer: (server: Server) => void;
  removeServer: (serverId: string) => void;
  setActiveServer: (serverId: string | null) => void;
  setCategories: (serverId: string, categories: Category[]) => void;
  addCategory: (category: Category) => void;
  setChannels: (serverId: string, channels: Channel[]) => void;
  addChannel: (channel: Channel) => void;
  setMembers: (serverId: string, members: Member[]) => void;
  setMemberDirectoryPage: (serverId: string, page: MemberDirectoryPage<Member>) => void;
  appendMemberDirectoryPage: (serverId: string, page: MemberDirectoryPage<Member>) => void;
  setMemberDirectoryLoading: (serverId: string, loading: boolean) => void;
  setRoles: (serverId: string, roles: Role[]) => void;
  setCommands: (serverId: string, commands: Command[]) => void;
  updateMemberRoles: (serverId: string, userId: string, roleIds: string[]) => void;
  updateMemberMute: (serverId: string, userId: string, isMuted: boolean) => void;
  updateMemberTextMute: (serverId: string, userId: string, isTextMuted: boolean) => void;
  updateMemberTimeout: (serverId: string, userId: string, timedOutUntil: string | null) => void;
  updateMemberMentionsEnabled: (serverId: string, userId: string, mentionsEnabled: boolean) => void;
  setActiveChannel: (channelId: string | null) => void;
  setActiveTextChannel: (channelId: string | null) => void;
  updateMemberStatus: (userId: string, status: Presence) => void;
  updateMemberProfile: (userId: string, changes: MemberProfileChanges) => void;
  reset: () => void;
}

export type ServerStore = ServerState & ServerActions;

const initialState = (): ServerState => ({
  servers: [],
  activeServerId: null,
  categories: {},
  channels: {},
  members: {},
  memberDirectory: {},
  memberDirectoryState: {},
  roles: {},
  commands: {},
  activeChannelId: null,
  activeTextChannelId: null,
  memberStatuses: IdMap.empty(),
});

/** The first text channel among the given channels, in the order stored. */
export function firstTextChannelId(channels: readonly Channel[] | undefined): string | null {
  return channels?.find((channel) => channel.type === 'text')?.id ?? null;
}

/** A member's presence as the client knows it now. */
export function memberStatus(state: Pick<ServerState, 'memberStatuses'>, member: Pick<Member, 'userId' | 'status'>): Presence {
  return state.memberStatuses.get(member.userId) ?? member.status;
}

export const useServerStore = create<ServerStore>()((set) => {
  /** Applies `change` to one user's record in a server's member list and directory. */
  const patchServerMember = (serverId: string, userId: string, change: Partial<Member>) =>
    set((state) => {
      const members = patchMember(state.members[serverId], userId, change);
      const directory = patchMember(state.memberDirectory[serverId], userId, change);
      if (!members && !directory) return state;
      return {
        ...(members ? { members: { ...state.members, [serverId]: members } } : {}),
        ...(directory ? { memberDirectory: { ...state.memberDirectory, [serverId]: directory } } : {}),
      };
    });

  const directoryPage = (serverId: string, page: MemberDirectoryPage<Member>, merge: boolean) =>
    set((state) => {
      const members = merge ? mergeMembersByUserId(state.memberDirectory[serverId] ?? [], page.members) : page.members;
      return {
        memberDirectory: { ...state.memberDirectory, [serverId]: members },
        memberDirectoryState: { ...state.memberDirectoryState, [serverId]: { nextCursor: page.nextCursor, loading: false } },
        memberStatuses: statusesOf(state.memberStatuses, page.members),
      };
    });

  return {
    ...initialState(),

    setServers: (servers) => set({ servers }),
    addServer: (server) => set((state) => ({ servers: [...state.servers, server] })),
    updateServer: (server) =>
      set((state) => {
        const index = state.servers.findIndex((entry) => entry.id === server.id);
        if (index < 0) return state;
        const servers = state.servers.slice();
        servers[index] = server;
        return { servers };
      }),
    removeServer: (serverId) =>
      set((state) => {
        const wasActive = state.activeServerId === serverId;
        return {
          servers: state.servers.filter((server) => server.id !== serverId),
          categories: withoutKey(state.categories, serverId),
          channels: withoutKey(state.channels, serverId),
          members: withoutKey(state.members, serverId),
          memberDirectory: withoutKey(state.memberDirectory, serverId),
          memberDirectoryState: withoutKey(state.memberDirectoryState, serverId),
          roles: withoutKey(state.roles, serverId),
          commands: withoutKey(state.commands, serverId),
          ...(wasActive ? { activeServerId: null, activeChannelId: null, activeTextChannelId: null } : {}),
        };
      }),
    setActiveServer: (serverId) =>
      set((state) => {
        const first = serverId ? firstTextChannelId(state.channels[serverId]) : null;
        return { activeServerId: serverId, activeChannelId: first, activeTextChannelId: first };
      }),

    setCategories: (serverId, categories) => set((state) => ({ categories: { ...state.categories, [serverId]: categories } })),
    addCategory: (category) =>
      set((state) => ({
        categories: { ...state.categories, [category.serverId]: [...(state.categories[category.serverId] ?? []), category] },
      })),
    setChannels: (serverId, channels) => set((state) => ({ channels: { ...state.channels, [serverId]: channels } })),
    addChannel: (channel) =>
      set((state) => ({
        channels: { ...state.channels, [channel.serverId]: [...(state.channels[channel.serverId] ?? []), channel] },
      })),

    setMembers: (serverId, members) =>
      set((state) => ({
        members: { ...state.members, [serverId]: members },
        memberStatuses: statusesOf(state.memberStatuses, members),
      })),
    setMemberDirectoryPage: (serverId, page) => directoryPage(serverId, page, false),
    appendMemberDirectoryPage: (serverId, page) => directoryPage(serverId, page, true),
    setMemberDirectoryLoading: (serverId, loading) =>
      set((state) => {
        const current = state.memberDirectoryState[serverId];
        if (current?.loading === loading) return state;
        return {
          memberDirectoryState: {
            ...state.memberDirectoryState,
            [serverId]: { nextCursor: current?.nextCursor ?? null, loading },
          },
        };
      }),
    setRoles: (serverId, roles) => set((state) => ({ roles: { ...state.roles, [serverId]: roles } })),
    setCommands: (serverId, commands) => set((state) => ({ commands: { ...state.commands, [serverId]: commands } })),

    updateMemberRoles: (serverId, userId, roleIds) => patchServerMember(serverId, userId, { roleIds }),
    updateMemberMute: (serverId, userId, isMuted) => patchServerMember(serverId, userId, { isMuted }),
    updateMemberTextMute: (serverId, userId, isTextMuted) => patchServerMember(serverId, userId, { isTextMuted }),
    updateMemberTimeout: (serverId, userId, timedOutUntil) => patchServerMember(serverId, userId, { timedOutUntil }),
    updateMemberMentionsEnabled: (serverId, userId, mentionsEnabled) => patchServerMember(serverId, userId, { mentionsEnabled }),

    setActiveChannel: (channelId) => set({ activeChannelId: channelId }),
    setActiveTextChannel: (channelId) => set({ activeTextChannelId: channelId }),

    updateMemberStatus: (userId, status) =>
      set((state) => {
        const memberStatuses = state.memberStatuses.set(userId, status);
        return memberStatuses === state.memberStatuses ? state : { memberStatuses };
      }),
    updateMemberProfile: (userId, changes) =>
      set((state) => {
        const change: Partial<Member> = {};
        if (changes.displayName !== undefined) change.displayName = changes.displayName;
        if (changes.avatarUrl !== undefined) change.avatarUrl = changes.avatarUrl;
        if (changes.username !== undefined) change.username = changes.username;
        const patchAll = (lists: ByServer<Member[]>) => {
          let out: ByServer<Member[]> | null = null;
          for (const [serverId, list] of Object.entries(lists)) {
            const patched = patchMember(list, userId, change);
            if (patched) (out ??= { ...lists })[serverId] = patched;
          }
          return out;
        };
        const members = patchAll(state.members);
        const memberDirectory = patchAll(state.memberDirectory);
        if (!members && !memberDirectory) return state;
        return { ...(members ? { members } : {}), ...(memberDirectory ? { memberDirectory } : {}) };
      }),

    reset: () => set(initialState()),
  };
});
