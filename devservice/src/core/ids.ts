import { createHash, randomBytes } from 'node:crypto';

/** UUID-shaped id derived from a counter, so a seeded world is the same on every start. */
export function uuidFromCounter(namespace: string, n: number): string {
  const h = createHash('sha1').update(`${namespace}:${n}`).digest('hex');
  const variant = ((parseInt(h[16], 16) & 0x3) | 0x8).toString(16);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-${variant}${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

/** Unguessable token text for secrets (refresh tokens, hand-off codes, upload policies). */
export function secretToken(bytes = 32): string {
  return randomBytes(bytes).toString('base64url');
}

const CODE_ALPHABET = 'abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789';
export function inviteCode(length = 8): string {
  const bytes = randomBytes(length);
  let out = '';
  for (const b of bytes) out += CODE_ALPHABET[b % CODE_ALPHABET.length];
  return out;
}
