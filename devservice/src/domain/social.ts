import type { Service } from '../core/service.ts';
import type { Conversation, Friendship } from '../core/state.ts';

export function friendshipBetween(svc: Service, a: string, b: string): Friendship | undefined {
  let found: Friendship | undefined;
  for (const f of Object.values(svc.state.friendships)) {
    if ((f.requesterId === a && f.addresseeId === b) || (f.requesterId === b && f.addresseeId === a)) {
      if (!found || f.status === 'accepted' || (f.status === 'pending' && found.status === 'rejected')) found = f;
    }
  }
  return found;
}

export function areFriends(svc: Service, a: string, b: string): boolean {
  return friendshipBetween(svc, a, b)?.status === 'accepted';
}

export function acceptedFriendIds(svc: Service, userId: string): string[] {
  const out: string[] = [];
  for (const f of Object.values(svc.state.friendships)) {
    if (f.status !== 'accepted') continue;
    if (f.requesterId === userId) out.push(f.addresseeId);
    else if (f.addresseeId === userId) out.push(f.requesterId);
  }
  return out;
}

export function isBlocked(svc: Service, blockerId: string, blockedId: string): boolean {
  return svc.state.blocks.some((b) => b.blockerId === blockerId && b.blockedId === blockedId);
}

/** Either side blocked the other. */
export function blockedEitherWay(svc: Service, a: string, b: string): boolean {
  return isBlocked(svc, a, b) || isBlocked(svc, b, a);
}

export function directConversationBetween(svc: Service, a: string, b: string): Conversation | undefined {
  return Object.values(svc.state.conversations).find(
    (c) => c.type === 'direct' && c.memberIds.length === 2 && c.memberIds.includes(a) && c.memberIds.includes(b),
  );
}

/** Users who share a server with the given user, plus friends: the audience of presence and profile events. */
export function acquaintances(svc: Service, userId: string): Set<string> {
  const out = new Set<string>(acceptedFriendIds(svc, userId));
  const servers = new Set(
    Object.values(svc.state.members)
      .filter((m) => m.userId === userId)
      .map((m) => m.serverId),
  );
  for (const m of Object.values(svc.state.members)) if (servers.has(m.serverId)) out.add(m.userId);
  for (const c of Object.values(svc.state.conversations)) if (c.memberIds.includes(userId)) c.memberIds.forEach((id) => out.add(id));
  out.add(userId);
  return out;
}
