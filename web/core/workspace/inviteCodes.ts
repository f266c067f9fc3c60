// Invite codes as people hand them around: a bare code, or a link that carries one.
import { webOrigin } from '../config';
import type { Locale } from '../i18n';

const CODE_IN_LINK = /invite\/([^/?#]+)/i;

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
