// Friends, friend requests, blocks and user search results, and their readers. An entry without its user
// or request id, or with an unknown relationship, is logged under "[social]" and left out.
import { idText, isFields, readList, recordWithId, skipped, textOr, textOrNull, type Fields } from '../api/fields';
import { normalizePresence, type Presence } from '../presence/values';

const AREA = 'social';

export interface SocialUser {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: Presence;
}

export interface Friend extends SocialUser {
  directConversationId: string | null;
  friendsSince: string;
}

export interface FriendRequest {
  friendshipId: string;
  user: SocialUser;
  createdAt: string;
}

export interface BlockedUser {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  blockedAt: string;
}

export type RelationshipState = 'none' | 'friends' | 'incoming' | 'outgoing' | 'blocked' | 'rejected';

export interface UserSearchResult extends SocialUser {
  relationshipState: RelationshipState;
  friendshipId: string | null;
}

export interface SocialOverview {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  blockedByUsers: BlockedUser[];
}

function userFields(value: unknown, what: string): { fields: Fields; user: SocialUser } | null {
  const found = recordWithId(value, AREA, what, 'userId');
  if (!found) return null;
  const { fields: raw, id: userId } = found;
  return {
    fields: raw,
    user: {
      userId,
      username: textOr(raw.username),
      displayName: textOr(raw.displayName),
      avatarUrl: textOrNull(raw.avatarUrl),
      status: normalizePresence(raw.status),
    },
  };
}

export function readFriend(raw: unknown): Friend | null {
  const found = userFields(raw, 'a friend');
  if (!found) return null;
  return {
    ...found.user,
    directConversationId: idText(found.fields.directConversationId) ?? null,
    friendsSince: textOr(found.fields.friendsSince),
  };
}

export function readFriendRequest(value: unknown): FriendRequest | null {
  const request = recordWithId(value, AREA, 'a friend request', 'friendshipId');
  if (!request) return null;
  const { fields: raw, id: friendshipId } = request;
  const found = userFields(raw.user, `friend request ${friendshipId}`);
  if (!found) return null;
  return { friendshipId, user: found.user, createdAt: textOr(raw.createdAt) };
}

export function readBlockedUser(raw: unknown): BlockedUser | null {
  const found = userFields(raw, 'a blocked user');
  if (!found) return null;
  const { userId, username, displayName, avatarUrl } = found.user;
  return { userId, username, displayName, avatarUrl, blockedAt: textOr(found.fields.blockedAt) };
}

const RELATIONSHIPS: readonly string[] = ['none', 'friends', 'incoming', 'outgoing', 'blocked', 'rejected'];

export function readUserSearchResult(raw: unknown): UserSearchResult | null {
  const found = userFields(raw, 'a search result');
  if (!found) return null;
  const state = found.fields.relationshipState;
  if (typeof state !== 'string' || !RELATIONSHIPS.includes(state)) {
    return skipped(AREA, `search result ${found.user.userId}`, `unknown relationship ${JSON.stringify(state)}`);
  }
  return {
    ...found.user,
    relationshipState: state as RelationshipState,
    friendshipId: idText(found.fields.friendshipId) ?? null,
  };
}

export const readUserSearchResults = (raw: unknown): UserSearchResult[] => readList(raw, readUserSearchResult, AREA, 'search result');

/** The five lists of an overview answer; a missing list reads as empty. */
export function readSocialOverview(raw: unknown): SocialOverview {
  const f = isFields(raw) ? raw : {};
  if (!isFields(raw)) skipped(AREA, 'a social overview', 'not a record');
  return {
    friends: readList(f.friends ?? [], readFriend, AREA, 'friend'),
    incomingRequests: readList(f.incomingRequests ?? [], readFriendRequest, AREA, 'friend request'),
    outgoingRequests: readList(f.outgoingRequests ?? [], readFriendRequest, AREA, 'friend request'),
    blockedUsers: readList(f.blockedUsers ?? [], readBlockedUser, AREA, 'blocked user'),
    blockedByUsers: readList(f.blockedByUsers ?? [], readBlockedUser, AREA, 'blocked user'),
  };
}

export const emptySocialOverview = (): SocialOverview => ({
  friends: [],
  incomingRequests: [],
  outgoingRequests: [],
  blockedUsers: [],
  blockedByUsers: [],
});
