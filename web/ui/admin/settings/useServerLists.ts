// What the server settings tabs fetch when they open: the invites, the bans, the moderation log and the
// emojis of a server. The tabs draw; these hooks load, keep the answer for the open tab and reload on demand.
import { useCallback, useEffect, useRef, useState } from 'react';
import { serverApi } from '../../../core/api';
import { readCustomEmojis } from '../../../core/servers/emojis';
import { attempt } from '../adminActions';

/** A list a tab fetched: null until it arrived, whether the last fetch failed, a reload, and a local change. */
export interface FetchedList<T> {
  items: T[] | null;
  failed: boolean;
  reload: () => Promise<void>;
  /** Changes the list in place of a reload (an entry deleted or lifted); nothing before it arrived. */
  change: (update: (items: T[]) => T[]) => void;
}

/**
 * Fetches the list when the tab opens (and when `key` changes, or `enabled` turns on); a failure is shown as a
 * toast and leaves `failed` set. An answer that arrives after a newer fetch or after the tab closed is dropped.
 */
export function useFetchedList<T>(fetch: () => Promise<T[]>, fallbackKey: string, key: string, enabled = true): FetchedList<T> {
  const [items, setItems] = useState<T[] | null>(null);
  const [failed, setFailed] = useState(false);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;
  const generation = useRef(0);
  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const loaded = await attempt(() => fetchRef.current(), fallbackKey);
    if (mine !== generation.current) return;
    setFailed(!loaded);
    if (loaded) setItems(loaded.value);
  }, [fallbackKey]);
  useEffect(() => {
    if (!enabled) return;
    void reload();
    return () => {
      generation.current += 1;
    };
  }, [key, enabled, reload]);
  const change = useCallback((update: (list: T[]) => T[]) => setItems((list) => (list ? update(list) : list)), []);
  return { items, failed, reload, change };
}

/** The server's invites (only for those who may manage them). */
export const useServerInvites = (serverId: string, enabled: boolean) =>
  useFetchedList(() => serverApi.getInvites(serverId), 'serverSettings.invitesLoadFailed', serverId, enabled);

export const useServerBans = (serverId: string) =>
  useFetchedList(() => serverApi.getBans(serverId), 'serverSettings.bansLoadFailed', serverId);

export const useModerationLogs = (serverId: string) =>
  useFetchedList(() => serverApi.getModerationLogs(serverId), 'serverSettings.auditLogLoadFailed', serverId);

export const useServerEmojis = (serverId: string) =>
  useFetchedList(async () => readCustomEmojis(await serverApi.getEmojis<unknown>(serverId)), 'serverSettings.emojisLoadFailed', serverId);
