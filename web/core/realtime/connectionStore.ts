import { create } from 'zustand';

// What views read about the realtime hub: its status, the measured latency and who is typing where.

export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected' | 'error';

/** One person typing in a channel or conversation; `channelId` is that channel or conversation id. */
export interface TypingEntry {
  channelId: string;
  userId: string;
  username: string;
  displayName: string;
}

/** Scope id (channel or conversation) → entries, oldest signal first, one per user. */
export type TypingMap = Readonly<Record<string, readonly TypingEntry[]>>;

export interface ConnectionState {
  status: ConnectionStatus;
  latencyMs: number | null;
  typing: TypingMap;
  /** Histories (channel or conversation ids) whose catch-up after a reconnect failed and is being retried. */
  behind: readonly string[];
}

export interface ConnectionActions {
  setStatus: (status: ConnectionStatus) => void;
  setLatency: (latencyMs: number | null) => void;
  setTyping: (scopeId: string, entry: TypingEntry) => void;
  clearTyping: (scopeId: string, userId: string) => void;
  setBehind: (key: string, behind: boolean) => void;
  clearBehind: () => void;
  reset: () => void;
}

export type ConnectionStore = ConnectionState & ConnectionActions;

const INITIAL: ConnectionState = { status: 'disconnected', latencyMs: null, typing: {}, behind: [] };

const sameEntry = (a: TypingEntry, b: TypingEntry) =>
  a.channelId === b.channelId && a.userId === b.userId && a.username === b.username && a.displayName === b.displayName;

export const useConnectionStore = create<ConnectionStore>()((set, get) => ({
  ...INITIAL,

  setStatus: (status) => {
    if (get().status !== status) set({ status });
  },

  setLatency: (latencyMs) => {
    if (get().latencyMs !== latencyMs) set({ latencyMs });
  },

  setTyping: (scopeId, entry) => {
    const list = get().typing[scopeId] ?? [];
    // A renewed signal from the person already listed last changes nothing that is shown: the state
    // keeps its identity, so a flood of signals does not re-render the typing line.
    const last = list[list.length - 1];
    if (last && sameEntry(last, entry)) return;
    const next = [...list.filter((item) => item.userId !== entry.userId), { ...entry }];
    set({ typing: { ...get().typing, [scopeId]: next } });
  },

  clearTyping: (scopeId, userId) => {
    const typing = get().typing;
    const list = typing[scopeId];
    if (!list || !list.some((item) => item.userId === userId)) return;
    const next = list.filter((item) => item.userId !== userId);
    const rest = { ...typing };
    if (next.length) rest[scopeId] = next;
    else delete rest[scopeId];
    set({ typing: rest });
  },

  setBehind: (key, behind) => {
    const list = get().behind;
    if (list.includes(key) === behind) return;
    set({ behind: behind ? [...list, key] : list.filter((item) => item !== key) });
  },

  clearBehind: () => {
    if (get().behind.length) set({ behind: [] });
  },

  reset: () => set({ ...INITIAL }),
}));

const NOBODY: readonly TypingEntry[] = [];

/** The people typing in one channel or conversation (a stable empty list when nobody is). */
export function typingIn(state: ConnectionState, scopeId: string | null | undefined): readonly TypingEntry[] {
  return (scopeId && state.typing[scopeId]) || NOBODY;
}
