import { describe, expect, it } from 'vitest';
import { liveRelationship } from './liveRelationship';
import type { FriendRequest, RelationshipState, SocialOverview } from './records';

const person = (userId: string) => ({ userId, username: userId, displayName: userId, avatarUrl: null, status: 'online' as const });
const request = (userId: string, friendshipId: string): FriendRequest => ({
  friendshipId,
  user: person(userId),
  createdAt: '2027-01-01T00:00:00Z',
});
const empty: SocialOverview = { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] };
const result = (relationshipState: RelationshipState, friendshipId: string | null = null) => ({
  userId: 'jonas',
  relationshipState,
  friendshipId,
});

describe('a search result follows the social store', () => {
  it.each<[string, ReturnType<typeof result>, Partial<SocialOverview>, RelationshipState, string | null]>([
    [
      'an outgoing request the other person accepted',
      result('outgoing', 'f1'),
      { friends: [{ ...person('jonas'), directConversationId: null, friendsSince: '' }] },
      'friends',
      null,
    ],
    ['an outgoing request withdrawn elsewhere', result('outgoing', 'f1'), {}, 'none', null],
    ['a request that arrived after the search', result('none'), { incomingRequests: [request('jonas', 'f2')] }, 'incoming', 'f2'],
    ['a request sent from another window', result('none'), { outgoingRequests: [request('jonas', 'f3')] }, 'outgoing', 'f3'],
    ['a friend removed', result('friends'), {}, 'none', null],
    ['a block lifted', result('blocked'), {}, 'none', null],
    [
      'a new block',
      result('friends'),
      { blockedUsers: [{ userId: 'jonas', username: 'jonas', displayName: 'Jonas', avatarUrl: null, blockedAt: '' }] },
      'blocked',
      null,
    ],
    ['a rejected request the store does not track', result('rejected'), {}, 'rejected', null],
    [
      'others in the lists change nothing',
      result('outgoing', 'f1'),
      { outgoingRequests: [request('jonas', 'f1'), request('nora', 'f9')] },
      'outgoing',
      'f1',
    ],
  ])('%s', (_, entry, lists, state, friendshipId) => {
    expect(liveRelationship(entry, { ...empty, ...lists })).toEqual({ relationshipState: state, friendshipId });
  });
});
