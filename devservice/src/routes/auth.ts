import type { RequestContext, RouteEntry } from '../core/http.ts';
import { ApiError, badRequest, platformBanned, unauthorized } from '../core/errors.ts';
import { verifyPassword } from '../core/passwords.ts';
import { objectBody, optionalString } from '../domain/validate.ts';
import { LEGAL_DOCUMENTS } from '../domain/legal.ts';
import { createHandoffCode, createUser, findUserByIdentifier, session } from '../domain/accounts.ts';

const DUMMY_HASH = 'scrypt$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA';

const legalCatalog = () => ({ documents: LEGAL_DOCUMENTS });

async function register({ svc, body }: RequestContext) {
  const b = objectBody(body);
  const username = optionalString(b, 'username', 'auth.username_invalid', 64) ?? '';
  const email = optionalString(b, 'email', 'auth.email_invalid', 320) ?? '';
  const password = optionalString(b, 'password', 'auth.password_invalid', 1024) ?? '';
  const displayName = optionalString(b, 'displayName', 'request.invalid', 64);
  const accepted = Array.isArray(b.acceptedLegalDocuments) ? b.acceptedLegalDocuments : [];
  const acceptedPairs = accepted
    .filter(
      (d): d is { slug: string; version: string } =>
        !!d && typeof d === 'object' && typeof d.slug === 'string' && typeof d.version === 'string',
    )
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
}

async function login({ svc, body }: RequestContext) {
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
}

function refresh({ svc, body }: RequestContext) {
  const b = objectBody(body);
  const token = optionalString(b, 'token', 'auth.refresh_token_invalid', 512) ?? '';
  const entry = token ? svc.state.refreshTokens[token] : undefined;
  if (!entry || entry.spent || Date.parse(entry.expiresAt) <= Date.now()) {
    if (entry && !entry.spent) delete svc.state.refreshTokens[token];
    throw unauthorized('auth.refresh_token_invalid', 'The refresh token is invalid.');
  }
  const user = svc.state.users[entry.userId];
  if (!user) throw unauthorized('auth.session_user_unavailable', 'The session owner could not be loaded.');
  if (user.isBot) throw badRequest('auth.refresh_bot_unsupported', 'Bot sessions cannot be refreshed.');
  if (user.platformBanned) throw platformBanned();
  // Rotation: the presented token is spent; the new one belongs to the same sign-in.
  entry.spent = true;
  return session(svc, user, entry.sessionId);
}

/**
 * Sign-out: the sign-in of the refresh token ends on the service (its whole family, and its access tokens).
 * A token already spent by a rotation still ends its family (a sign-out may race a refresh). Unknown tokens
 * are answered the same way, so the call says nothing about which tokens exist.
 */
function revoke({ svc, body }: RequestContext): void {
  const b = objectBody(body);
  const token = optionalString(b, 'token', 'auth.refresh_token_invalid', 512) ?? '';
  if (token) svc.revokeRefreshToken(token);
}

function exchangeHandoff({ svc, body }: RequestContext) {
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
}

/** A signed-in web session asks for a code that the desktop app exchanges (single use, short-lived). */
const createHandoff = ({ svc, userId }: RequestContext) => createHandoffCode(svc, userId);

export const authRoutes: RouteEntry[] = [
  ['GET', '/api/legal/catalog', legalCatalog, { public: true }],
  ['POST', '/api/auth/register', register, { public: true }],
  ['POST', '/api/auth/login', login, { public: true }],
  ['POST', '/api/auth/refresh', refresh, { public: true }],
  ['POST', '/api/auth/revoke', revoke, { public: true }],
  ['POST', '/api/auth/handoff/exchange', exchangeHandoff, { public: true }],
  ['POST', '/api/auth/handoff', createHandoff],
];
