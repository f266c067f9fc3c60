import type { Router } from '../core/http.ts';
import { platformBanned, type Service } from '../core/service.ts';
import { ApiError, badRequest, conflict, unauthorized } from '../core/errors.ts';
import { hashPassword, verifyPassword } from '../core/passwords.ts';
import { secretToken } from '../core/ids.ts';
import type { User } from '../core/state.ts';
import { objectBody, optionalString } from '../domain/validate.ts';
import { sessionUserView } from '../domain/views.ts';
import { LEGAL_DOCUMENTS } from '../domain/legal.ts';

export const USERNAME_PATTERN = /^[a-z0-9]+([._-]?[a-z0-9]+)*$/;
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function session(svc: Service, user: User) {
  return {
    accessToken: svc.issueAccessToken(user),
    refreshToken: svc.issueRefreshToken(user.id),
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
  const user: User = {
    id: svc.nextId(),
    username,
    displayName,
    email,
    passwordHash: hash,
    avatarUrl: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
    isBot: false,
    platformBanned: false,
    simulatedPresence: null,
    createdAt: svc.now(),
    acceptedLegalDocuments: [],
    ...extra,
  };
  svc.state.users[user.id] = user;
  return user;
}

export function registerAuthRoutes(r: Router, svc: Service): void {
  r.get('/api/legal/catalog', () => ({ documents: LEGAL_DOCUMENTS }), { public: true });

  r.post(
    '/api/auth/register',
    async ({ body }) => {
      const b = objectBody(body);
      const username = optionalString(b, 'username', 'auth.username_invalid', 64) ?? '';
      const email = optionalString(b, 'email', 'auth.email_invalid', 320) ?? '';
      const password = optionalString(b, 'password', 'auth.password_invalid', 1024) ?? '';
      const displayName = optionalString(b, 'displayName', 'request.invalid', 64);
      const accepted = Array.isArray(b.acceptedLegalDocuments) ? b.acceptedLegalDocuments : [];
      const acceptedPairs = accepted
        .filter((d): d is { slug: string; version: string } => !!d && typeof d === 'object' && typeof d.slug === 'string' && typeof d.version === 'string')
        .map((d) => ({ slug: d.slug, version: d.version }));
      const missing = LEGAL_DOCUMENTS.filter(
        (doc) => doc.requiredForRegistration && !acceptedPairs.some((a) => a.slug === doc.slug && a.version === doc.version),
      );
      if (missing.length > 0) {
        throw badRequest('auth.legal_documents_required', 'Every required agreement must be accepted.', {
          missing: missing.map((d) => d.slug).join(', '),
        });
      }
      const user = await createUser(svc, { username, email, password, displayName }, { acceptedLegalDocuments: acceptedPairs });
      return session(svc, user);
    },
    { public: true },
  );

  r.post(
    '/api/auth/login',
    async ({ body }) => {
      const b = objectBody(body);
      const identifier = (optionalString(b, 'identifier', 'auth.credential_required', 320) ?? '').trim();
      const password = optionalString(b, 'password', 'auth.invalid_credentials', 1024) ?? '';
      if (!identifier) throw badRequest('auth.credential_required', 'Username or email is required.');
      const user = findUserByIdentifier(svc, identifier);
      // Hash even for an unknown user so the answer time does not reveal which names exist.
      const ok = user ? await verifyPassword(password, user.passwordHash) : (await verifyPassword(password, DUMMY_HASH), false);
      // 400, not 401: the client answers every 401 with a token refresh.
      if (!user || !ok || user.isBot) throw badRequest('auth.invalid_credentials', 'The username or password is incorrect.');
      if (user.platformBanned) throw platformBanned();
      return session(svc, user);
    },
    { public: true },
  );

  r.post(
    '/api/auth/refresh',
    ({ body }) => {
      const b = objectBody(body);
      const token = optionalString(b, 'token', 'auth.refresh_token_invalid', 512) ?? '';
      const entry = token ? svc.state.refreshTokens[token] : undefined;
      if (!entry || Date.parse(entry.expiresAt) <= Date.now()) {
        if (entry) delete svc.state.refreshTokens[token];
        throw unauthorized('auth.refresh_token_invalid', 'The refresh token is invalid.');
      }
      const user = svc.state.users[entry.userId];
      if (!user) throw unauthorized('auth.session_user_unavailable', 'The session owner could not be loaded.');
      if (user.isBot) throw badRequest('auth.refresh_bot_unsupported', 'Bot sessions cannot be refreshed.');
      if (user.platformBanned) throw platformBanned();
      // Rotation: the presented token is spent.
      delete svc.state.refreshTokens[token];
      return session(svc, user);
    },
    { public: true },
  );

  r.post(
    '/api/auth/handoff/exchange',
    ({ body }) => {
      const b = objectBody(body);
      const code = (optionalString(b, 'code', 'auth.handoff_code_invalid', 512) ?? '').trim();
      if (!code) throw badRequest('auth.handoff_code_required', 'A handoff code is required.');
      const entry = svc.handoffCodes.get(code);
      svc.handoffCodes.delete(code);
      if (!entry || entry.expiresAt <= Date.now()) {
        throw badRequest('auth.handoff_code_invalid', 'The handoff link is invalid or has expired.');
      }
      const user = svc.state.users[entry.userId];
      if (!user) throw new ApiError(400, 'auth.session_user_unavailable', 'The session owner could not be loaded.');
      if (user.platformBanned) throw platformBanned();
      return session(svc, user);
    },
    { public: true },
  );

  /** A signed-in web session asks for a code that the desktop app exchanges (single use, short-lived). */
  r.post('/api/auth/handoff', ({ userId }) => {
    const code = secretToken(24);
    svc.handoffCodes.set(code, { userId, expiresAt: Date.now() + svc.config.handoffSeconds * 1000 });
    return { code, expiresAt: new Date(Date.now() + svc.config.handoffSeconds * 1000).toISOString() };
  });
}

export function createHandoffCode(svc: Service, userId: string): string {
  const code = secretToken(24);
  svc.handoffCodes.set(code, { userId, expiresAt: Date.now() + svc.config.handoffSeconds * 1000 });
  return code;
}

const DUMMY_HASH = 'scrypt$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA';
