export type PresenceStatus = 'online' | 'idle' | 'dnd' | 'offline';

export interface UserRecord {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

/** What sign-in, registration, hand-off and refresh answer with. */
export interface SessionRecord {
  accessToken: string;
  refreshToken: string;
  user: UserRecord;
}

const PRESENCE_VALUES: readonly PresenceStatus[] = ['online', 'idle', 'dnd', 'offline'];

export function isPresenceStatus(value: unknown): value is PresenceStatus {
  return typeof value === 'string' && (PRESENCE_VALUES as readonly string[]).includes(value);
}

/** Fills missing or mistyped fields of a stored or received user record with the defaults. */
export function normaliseUser(raw: Record<string, unknown>): UserRecord {
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    ...raw,
    id: text(raw.id),
    username: text(raw.username),
    displayName: text(raw.displayName),
    email: text(raw.email),
    avatarUrl: typeof raw.avatarUrl === 'string' ? raw.avatarUrl : null,
    status: isPresenceStatus(raw.status) ? raw.status : 'offline',
    isPlatformAdmin: typeof raw.isPlatformAdmin === 'boolean' ? raw.isPlatformAdmin : false,
    allowDirectMessagesFromNonFriends:
      typeof raw.allowDirectMessagesFromNonFriends === 'boolean' ? raw.allowDirectMessagesFromNonFriends : true,
  };
}
