// List and map operations of the server store: each returns a new list or map only when something changed.
import type { IdMap } from '../idMap';
import type { Presence } from '../presence/values';
import type { Member } from './records';

/**
 * The existing list with each incoming member replacing the one with the same `userId` in place and new
 * members appended in incoming order. An empty incoming list returns the existing list itself.
 */
export function mergeMembersByUserId(existing: Member[], incoming: readonly Member[]): Member[] {
  if (incoming.length === 0) return existing;
  const out = existing.slice();
  const index = new Map<string, number>();
  out.forEach((member, i) => index.set(member.userId, i));
  for (const member of incoming) {
    const at = index.get(member.userId);
    if (at === undefined) {
      index.set(member.userId, out.length);
      out.push(member);
    } else {
      out[at] = member;
    }
  }
  return out;
}

/** The list with one user's record merged with `change`, or null when the user is not in it. */
export function patchMember(list: Member[] | undefined, userId: string, change: Partial<Member>): Member[] | null {
  if (!list) return null;
  const index = list.findIndex((member) => member.userId === userId);
  if (index < 0) return null;
  const out = list.slice();
  out[index] = { ...list[index], ...change };
  return out;
}

/** The status map with the statuses of the given members written in; the same map when none differs. */
export function statusesOf(statuses: IdMap<Presence>, members: readonly Member[]): IdMap<Presence> {
  return statuses.batch((draft) => {
    for (const member of members) draft.set(member.userId, member.status);
  });
}

/** The map without one key; the same map when the key is absent. */
export function withoutKey<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const out = { ...map };
  delete out[key];
  return out;
}
