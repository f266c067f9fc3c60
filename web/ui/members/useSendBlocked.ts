import { useEffect, useState } from 'react';
import type { Member } from '../../core/servers/records';
import { useServerStore, type ServerState } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { isTimedOut } from './timeout';

/**
 * Whether the signed-in user may not write in the server now: timed out (until the end passes) or barred
 * from writing. The service refuses such messages itself; the composer shows the state instead of failing.
 */
export function useSendBlocked(serverId: string): boolean {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const own = (state: ServerState) => {
    if (!userId) return undefined;
    const mine = (member: Member) => member.userId === userId;
    return state.members[serverId]?.find(mine) ?? state.memberDirectory[serverId]?.find(mine);
  };
  const until = useServerStore((state) => own(state)?.timedOutUntil ?? '');
  const textMuted = useServerStore((state) => own(state)?.isTextMuted ?? false);
  const [, setTick] = useState(0);
  const timedOut = isTimedOut(until || null);

  // The block lifts by itself when the time-out ends.
  useEffect(() => {
    if (!timedOut) return;
    const left = Date.parse(until) - Date.now();
    const timer = setTimeout(() => setTick((tick) => tick + 1), Math.min(Math.max(left + 50, 0), 2 ** 31 - 1));
    return () => clearTimeout(timer);
  }, [timedOut, until]);

  return timedOut || textMuted;
}
