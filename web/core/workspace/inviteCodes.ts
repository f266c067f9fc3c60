// Invite codes as people hand them around: a bare code, or a link that carries one.
import { webOrigin } from '../config';
import type { Locale } from '../i18n';

const CODE_IN_LINK = /invite\/([^/?#]+)/i;

/** What an invite code of the service looks like: letters, digits, "-" and "_", at most 64 of them. */
const INVITE_CODE = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;

/** True when the text has the form of an invite code; anything else is never sent to the service. */
export function isInviteCode(code: string | null | undefined): code is string {
  return typeof code === 'string' && INVITE_CODE.test(code);
}

/**
 * The invite code in what someone pasted or opened: the run after "invite/" up to the next "/", "?" or "#"
 * when there is one, otherwise the whole trimmed text. Empty input gives an empty code.
 */
export function parseInviteCode(input: string): string {
  const trimmed = input.trim();
  const match = CODE_IN_LINK.exec(trimmed);
  return match ? match[1] : trimmed;
}

/** The shareable link of an invite: the web origin, the locale and the code. */
export function inviteLink(code: string, locale: Locale): string {
  return `${webOrigin()}/${locale}/invite/${code}`;
}
