// Finding a member of a server and the server's hierarchy for the signed-in user, as the menus, popouts and
// voice views need them.
import { hierarchyOf, type Hierarchy } from './permissions';
import type { Member, Role } from './records';
import type { ServerState } from './serverStore';

const EMPTY_ROLES: Role[] = [];
const EMPTY_MEMBERS: Member[] = [];

/** A member of a server as the store has it: the full list first, else the directory. */
export function findMember(state: Pick<ServerState, 'members' | 'memberDirectory'>, serverId: string, userId: string): Member | null {
  return (
    state.members[serverId]?.find((member) => member.userId === userId) ??
    state.memberDirectory[serverId]?.find((member) => member.userId === userId) ??
    null
  );
}

/** The members of a server the store has: the full list, else the directory's pages (one stable list either way). */
export function serverMembers(state: Pick<ServerState, 'members' | 'memberDirectory'>, serverId: string): Member[] {
  return state.members[serverId] ?? state.memberDirectory[serverId] ?? EMPTY_MEMBERS;
}

/** The hierarchy of a server for the signed-in user. */
export function serverHierarchy(
  state: Pick<ServerState, 'servers' | 'members' | 'memberDirectory' | 'roles'>,
  serverId: string,
  userId: string | null,
): Hierarchy {
  const server = state.servers.find((entry) => entry.id === serverId) ?? null;
  return hierarchyOf(server, state.roles[serverId] ?? EMPTY_ROLES, serverMembers(state, serverId), userId);
}
