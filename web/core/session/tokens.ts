// The client never checks a token's signature; it only reads `exp` to decide
// when to refresh.

export const DEFAULT_MIN_VALIDITY_SECONDS = 60;

function decodeBase64Url(segment: string): string {
  let base64 = segment.replace(/-/g, '+').replace(/_/g, '/');
  while (base64.length % 4 !== 0) base64 += '=';
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

function decodeExpiry(token: string): number | null {
  const payload = token.split('.')[1];
  if (payload === undefined) return null;
  try {
    const claims: unknown = JSON.parse(decodeBase64Url(payload));
    const exp = (claims as { exp?: unknown } | null)?.exp;
    return typeof exp === 'number' && Number.isFinite(exp) ? exp : null;
  } catch {
    return null;
  }
}

// Every request reads the expiry of the same token until it is renewed: it is decoded once.
let decoded: { token: string; expiry: number | null } | null = null;

/** Seconds since the epoch from the token's `exp` claim, or null. */
export function readTokenExpiry(token: string | null | undefined): number | null {
  if (!token) return null;
  if (decoded?.token !== token) decoded = { token, expiry: decodeExpiry(token) };
  return decoded.expiry;
}

/** True when the expiry lies no more than `thresholdSeconds` ahead; unreadable expiry never expires. */
export function isTokenExpiring(
  token: string | null | undefined,
  thresholdSeconds = DEFAULT_MIN_VALIDITY_SECONDS,
  nowMs: number = Date.now(),
): boolean {
  const exp = readTokenExpiry(token);
  if (exp === null) return false;
  return exp - nowMs / 1000 <= thresholdSeconds;
}
