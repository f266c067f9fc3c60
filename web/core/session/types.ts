import { normalizePresence, type Presence } from '../presence/values';

export interface UserRecord {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: Presence;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

/** What sign-in, registration, hand-off and refresh answer with. */
export interface SessionRecord {
  accessToken: string;
  refreshToken: string;
  user: UserRecord;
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
    status: normalizePresence(raw.status),
    isPlatformAdmin: typeof raw.isPlatformAdmin === 'boolean' ? raw.isPlatformAdmin : false,
    allowDirectMessagesFromNonFriends:
      typeof raw.allowDirectMessagesFromNonFriends === 'boolean' ? raw.allowDirectMessagesFromNonFriends : true,
  };
}

/** Thrown for an answer that should carry a session but does not (no tokens, no user record). */
export class InvalidSessionAnswerError extends Error {
  constructor() {
    super('session answer without tokens');
    this.name = 'InvalidSessionAnswerError';
  }
}

/** The session record of a sign-in, registration, hand-off or refresh answer; throws when it lacks one. */
export function asSessionRecord(answer: unknown): SessionRecord {
  const record = answer as Partial<Record<keyof SessionRecord, unknown>> | null;
  const { accessToken, refreshToken, user } = record ?? {};
  if (
    typeof accessToken !== 'string' ||
    accessToken.trim() === '' ||
    typeof refreshToken !== 'string' ||
    refreshToken.trim() === '' ||
    typeof user !== 'object' ||
    user === null ||
    Array.isArray(user)
  ) {
    throw new InvalidSessionAnswerError();
  }
  return { accessToken: accessToken.trim(), refreshToken: refreshToken.trim(), user: normaliseUser(user as Record<string, unknown>) };
}
