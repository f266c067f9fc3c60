import type { Service } from '../core/service.ts';
import { badRequest, conflict } from '../core/errors.ts';
import { hashPassword } from '../core/passwords.ts';
import { secretToken } from '../core/ids.ts';
import type { User } from '../core/state.ts';
import { sessionUserView } from './views.ts';
import { toUsers } from './events.ts';

export const USERNAME_PATTERN = /^[a-z0-9]+([._-]?[a-z0-9]+)*$/;
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/**
 * A session: access token, rotating refresh token and the user record. A new sign-in starts a token family
 * of its own; a refresh passes the family of the token it spends.
 */
export function session(svc: Service, user: User, sessionId = secretToken(12)) {
  return {
    accessToken: svc.issueAccessToken(user, sessionId),
    refreshToken: svc.issueRefreshToken(user.id, sessionId),
    user: sessionUserView(svc, user),
  };
}

export function findUserByIdentifier(svc: Service, identifier: string): User | undefined {
  const needle = identifier.trim().toLowerCase();
  return Object.values(svc.state.users).find((u) => u.username === needle || u.email.toLowerCase() === needle);
}

export interface NewUser {
  username: string;
  displayName?: string;
  email: string;
  password: string;
}

/** Validates and stores a new account. */
export async function createUser(svc: Service, input: NewUser, extra: Partial<User> = {}): Promise<User> {
  const username = input.username.trim().toLowerCase();
  if (username.length < 3 || username.length > 32 || !USERNAME_PATTERN.test(username)) {
    throw badRequest('auth.username_invalid', 'The username does not meet the rules.');
  }
  const email = input.email.trim();
  if (!EMAIL_PATTERN.test(email) || email.length > 254) throw badRequest('auth.email_invalid', 'The email address is invalid.');
  if (input.password.length < 8) throw badRequest('auth.password_invalid', 'The password must have at least 8 characters.');
  const displayName = (input.displayName ?? '').trim().slice(0, 64) || username;
  const hash = await hashPassword(input.password);
  // Checked after the hash so that two concurrent registrations cannot both pass.
  if (Object.values(svc.state.users).some((u) => u.username === username)) {
    throw conflict('auth.username_taken', 'That username is already taken.');
  }
  if (Object.values(svc.state.users).some((u) => u.email.toLowerCase() === email.toLowerCase())) {
    throw conflict('auth.email_taken', 'That email address is already in use.');
  }
  return storeUser(svc, { username, displayName, email, passwordHash: hash, ...extra });
}

/** Stores an account with the given fields and the defaults of a new one (no checks: callers validate). */
export function storeUser(svc: Service, fields: Pick<User, 'username' | 'displayName' | 'email' | 'passwordHash'> & Partial<User>): User {
  const user: User = {
    id: svc.nextId(),
    avatarUrl: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
    isBot: false,
    platformBanned: false,
    simulatedPresence: null,
    createdAt: svc.now(),
    acceptedLegalDocuments: [],
    ...fields,
  };
  svc.state.users[user.id] = user;
  return user;
}

/** A single-use desktop hand-off code for the user; answers the code and its expiry. */
export function createHandoffCode(svc: Service, userId: string): { code: string; expiresAt: string } {
  const code = secretToken(24);
  const expiresAt = Date.now() + svc.config.handoffSeconds * 1000;
  svc.handoffCodes.set(code, { userId, expiresAt });
  return { code, expiresAt: new Date(expiresAt).toISOString() };
}

/** Bans or unbans an account platform-wide; a ban ends its hub connections for good. */
export function setPlatformBan(svc: Service, user: User, banned: boolean): void {
  user.platformBanned = banned;
  if (!banned) return;
  toUsers(svc, [user.id], 'PlatformAccessRevoked', { userId: user.id });
  svc.hub.drop({ userId: user.id, allowReconnect: false, error: 'Platform access revoked.' });
}
