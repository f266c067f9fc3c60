// Invite details for the invite cards of conversations: one lookup per code for the whole session, shared
// by every card with that code. A failed lookup is not kept, so a later card asks again.
import { inviteApi } from '../api/modules/invites';
import type { InvitePreview } from '../api/records';

const found = new Map<string, InvitePreview>();
const running = new Map<string, Promise<InvitePreview>>();

/** The cached details of a code, or undefined. */
export function cachedInvite(code: string): InvitePreview | undefined {
  return found.get(code);
}

/** The details of a code: from the cache, from a lookup under way, or asked for now. */
export function lookUpInvite(code: string): Promise<InvitePreview> {
  const known = found.get(code);
  if (known) return Promise.resolve(known);
  let request = running.get(code);
  if (!request) {
    request = inviteApi.get(code).then(
      (invite) => {
        found.set(code, invite);
        running.delete(code);
        return invite;
      },
      (error: unknown) => {
        running.delete(code);
        throw error;
      },
    );
    running.set(code, request);
  }
  return request;
}

/** Sign-out: the next session looks codes up again. */
export function resetInviteLookup(): void {
  found.clear();
  running.clear();
}
