// Shows whichever member card is open: the popout, the member menu, the profile dialog and a moderation
// dialog. The menu and the dialogs load on first use.
import { lazy, Suspense } from 'react';
import { warnFailure } from '../../core/diagnostics';
import { useMemberCardsStore } from '../../core/members/memberCards';
import { MemberPopout } from './MemberPopout';

const MemberMenu = lazy(() => import('./MemberMenu'));
const ProfileDialog = lazy(() => import('./ProfileDialog'));
const ModerationDialog = lazy(() => import('./ModerationDialogs'));

/** Loads the menu's code ahead of the first secondary click. */
export function preloadMemberMenu(): void {
  void import('./MemberMenu').catch((error: unknown) => warnFailure('[members] loading the member menu failed', error));
}

export function MemberCardsHost() {
  const popout = useMemberCardsStore((state) => state.popout);
  const menu = useMemberCardsStore((state) => state.menu);
  const profile = useMemberCardsStore((state) => state.profile);
  const dialog = useMemberCardsStore((state) => state.dialog);
  return (
    <>
      {popout ? <MemberPopout request={popout} /> : null}
      <Suspense fallback={null}>
        {menu ? <MemberMenu request={menu} /> : null}
        {profile ? <ProfileDialog request={profile} /> : null}
        {dialog ? <ModerationDialog request={dialog} /> : null}
      </Suspense>
    </>
  );
}
