// A search result's relationship as the social store has it now. The search answer tells how things stood
// when it was made; friendship events change the store's friends, requests and blocks afterwards (a request
// accepted by the other person, withdrawn, a block), and the result's actions follow them.
import type { RelationshipState, SocialOverview, UserSearchResult } from './records';

export interface LiveRelationship {
  relationshipState: RelationshipState;
  friendshipId: string | null;
}

/** States that the store's lists decide; a result in one of them that the lists no longer hold is "none". */
const TRACKED: ReadonlySet<RelationshipState> = new Set(['friends', 'incoming', 'outgoing', 'blocked']);

export function liveRelationship(
  result: Pick<UserSearchResult, 'userId' | 'relationshipState' | 'friendshipId'>,
  overview: Pick<SocialOverview, 'friends' | 'incomingRequests' | 'outgoingRequests' | 'blockedUsers'>,
): LiveRelationship {
  const { userId } = result;
  if (overview.blockedUsers.some((entry) => entry.userId === userId)) return { relationshipState: 'blocked', friendshipId: null };
  if (overview.friends.some((entry) => entry.userId === userId)) return { relationshipState: 'friends', friendshipId: null };
  const incoming = overview.incomingRequests.find((request) => request.user.userId === userId);
  if (incoming) return { relationshipState: 'incoming', friendshipId: incoming.friendshipId };
  const outgoing = overview.outgoingRequests.find((request) => request.user.userId === userId);
  if (outgoing) return { relationshipState: 'outgoing', friendshipId: outgoing.friendshipId };
  if (TRACKED.has(result.relationshipState)) return { relationshipState: 'none', friendshipId: null };
  return { relationshipState: result.relationshipState, friendshipId: result.friendshipId };
}
