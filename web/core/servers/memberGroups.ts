// Member lists grouped as the member column shows them, and a member's colour.
import { compareText } from '../i18n';
import { revealHiddenCharacters } from '../otherText';
import type { Presence } from '../presence/values';
import { highestRole, memberRank } from './permissions';
import type { Member, Role } from './records';

export interface MemberGroup {
  /** "role:" + role id, "online" or "offline". */
  key: string;
  /** The role of a role group; null for the online and offline groups (titled `members.group.*`). */
  role: Role | null;
  members: Member[];
}

/** The name shown for a member: the server nickname, else the display name. */
/** The name a member is shown by; hidden characters show (a "Ayla\u200BKaya" cannot pass for Ayla Kaya). */
export function memberName(member: Pick<Member, 'nickname' | 'displayName'>): string {
  return revealHiddenCharacters(member.nickname || member.displayName);
}

const byName = (a: Member, b: Member) => compareText(memberName(a), memberName(b));

/**
 * Offline members in the offline group (rank descending, then name); others under their highest role shown
 * separately, else in the online group (by name). Role groups by position descending, then name; then online,
 * then offline. Empty groups are left out. `statusOf` gives a member's current presence.
 */
export function groupMembers(
  members: readonly Member[],
  roles: readonly Role[],
  statusOf: (member: Member) => Presence = (member) => member.status,
): MemberGroup[] {
  const roleGroups = new Map<string, MemberGroup>();
  const online: Member[] = [];
  const offline: Member[] = [];
  for (const member of members) {
    if (statusOf(member) === 'offline') {
      offline.push(member);
      continue;
    }
    const role = highestRole(member, roles, (candidate) => candidate.displaySeparately);
    if (!role) {
      online.push(member);
      continue;
    }
    let group = roleGroups.get(role.id);
    if (!group) roleGroups.set(role.id, (group = { key: `role:${role.id}`, role, members: [] }));
    group.members.push(member);
  }
  const groups = [...roleGroups.values()].sort((a, b) => b.role!.position - a.role!.position || compareText(a.role!.name, b.role!.name));
  for (const group of groups) group.members.sort(byName);
  if (online.length) groups.push({ key: 'online', role: null, members: online.sort(byName) });
  if (offline.length) {
    const ranks = new Map(offline.map((member) => [member.userId, memberRank(member, roles)]));
    offline.sort((a, b) => ranks.get(b.userId)! - ranks.get(a.userId)! || byName(a, b));
    groups.push({ key: 'offline', role: null, members: offline });
  }
  return groups;
}

/** The colour of the member's highest-ranked non-default role that has one (ties by name), or null. */
export function memberColor(member: Pick<Member, 'roleIds'>, roles: readonly Role[]): string | null {
  return highestRole(member, roles, (role) => !!role.colorHex)?.colorHex ?? null;
}
