// A user's profile summary as the profile dialog shows it, read from the service's answer.
import { boolOr, numberOr, readList, recordWithId, textOr, textOrNull, type Fields } from '../api/fields';
import { normalizePresence, type Presence } from '../presence/values';

const AREA = 'members';

export interface ProfileServer {
  id: string;
  name: string;
  iconUrl: string | null;
  memberCount: number;
}

export interface ProfileFriend {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
}

export interface ProfileSummary extends ProfileFriend {
  status: Presence;
  isBot: boolean;
  isFriend: boolean;
  friendsSince: string | null;
  directConversationId: string | null;
  mutualServers: ProfileServer[];
  mutualFriends: ProfileFriend[];
}

function readProfileServer(raw: unknown): ProfileServer | null {
  const found = recordWithId(raw, AREA, 'profile server');
  if (!found) return null;
  const { fields, id } = found;
  return { id, name: textOr(fields.name), iconUrl: textOrNull(fields.iconUrl), memberCount: numberOr(fields.memberCount) };
}

const person = (userId: string, fields: Fields): ProfileFriend => ({
  userId,
  username: textOr(fields.username),
  displayName: textOr(fields.displayName),
  avatarUrl: textOrNull(fields.avatarUrl),
});

function readProfileFriend(raw: unknown): ProfileFriend | null {
  const found = recordWithId(raw, AREA, 'profile friend', 'userId');
  return found ? person(found.id, found.fields) : null;
}

/** The summary, or null (logged) when the answer names no user. */
export function readProfileSummary(raw: unknown): ProfileSummary | null {
  const found = recordWithId(raw, AREA, 'profile', 'userId');
  if (!found) return null;
  const { fields, id } = found;
  return {
    ...person(id, fields),
    status: normalizePresence(fields.status),
    isBot: boolOr(fields.isBot),
    isFriend: boolOr(fields.isFriend),
    friendsSince: textOrNull(fields.friendsSince),
    directConversationId: textOrNull(fields.directConversationId),
    mutualServers: readList(fields.mutualServers ?? [], readProfileServer, AREA, 'profile servers'),
    mutualFriends: readList(fields.mutualFriends ?? [], readProfileFriend, AREA, 'profile friends'),
  };
}
