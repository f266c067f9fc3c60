// What an invite code stands for, for a card that shows it: known at once when looked up before, else
// loading until the service answers; a failed lookup is logged and shows as unavailable.
import { useEffect, useState } from 'react';
import type { InvitePreview } from '../../core/api/records';
import { warnFailure } from '../../core/diagnostics';
import { cachedInvite, lookUpInvite } from '../../core/social/inviteLookup';

export type InviteLookup = { kind: 'loading' } | { kind: 'failed' } | { kind: 'found'; invite: InvitePreview };

export function useInviteLookup(code: string): InviteLookup {
  const [lookup, setLookup] = useState<InviteLookup>(() => {
    const known = cachedInvite(code);
    return known ? { kind: 'found', invite: known } : { kind: 'loading' };
  });
  useEffect(() => {
    let live = true;
    const known = cachedInvite(code);
    if (known) {
      setLookup({ kind: 'found', invite: known });
      return;
    }
    setLookup({ kind: 'loading' });
    lookUpInvite(code).then(
      (found) => {
        if (live) setLookup({ kind: 'found', invite: found });
      },
      (error: unknown) => {
        warnFailure('[social] invite lookup failed', error);
        if (live) setLookup({ kind: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [code]);
  return lookup;
}
