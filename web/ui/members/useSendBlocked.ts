import { useEffect, useState } from 'react';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { isTimedOut } from './timeout';

/**
 * Whether the signed-in user may not write in the server now: timed out (until the end passes) or barred
 * from writing. The service refuses such messages itself; the composer shows the state instead of failing.
 */
export function useSendBlocked(serverId: string): boolean {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const own = useServerStore((state) => {
    if (!userId) return null;
    const find = (list: { userId: string; timedOutUntil: string | null; isTextMuted: boolean }[] | undefined) =>
      list?.find((member) => member.userId === userId);
    const member = find(state.members[serverId]) ?? find(state.memberDirectory[serverId]);
    return member ? `${member.timedOutUntil ?? ''}|${member.isTextMuted}` : null;
  });
  const [until, textMuted] = own ? own.split('|') : ['', 'false'];
  const [, setTick] = useState(0);
  const timedOut = isTimedOut(until || null);

  // The block lifts by itself when the time-out ends.
  useEffect(() => {
    if (!timedOut) return;
    const left = Date.parse(until) - Date.now();
    const timer = setTimeout(() => setTick((tick) => tick + 1), Math.min(Math.max(left + 50, 0), 2 ** 31 - 1));
    return () => clearTimeout(timer);
  }, [timedOut, until]);

  return timedOut || textMuted === 'true';
}
