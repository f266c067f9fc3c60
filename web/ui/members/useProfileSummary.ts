// The data of the profile dialog: the person's profile summary, fetched when the dialog opens, and the direct
// conversation its message button opens. The dialog draws; this loads.
import { useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { conversationApi } from '../../core/api/modules/conversations';
import { userApi } from '../../core/api/modules/users';
import { useConversationStore } from '../../core/conversations/conversationStore';
import { readConversationSummary } from '../../core/conversations/records';
import { warnFailure } from '../../core/diagnostics';
import { t } from '../../core/i18n';
import { readProfileSummary, type ProfileSummary } from '../../core/members/profile';
import { useSocialStore } from '../../core/social/socialStore';
import { error as showError } from '../../core/toast/toastStore';

/**
 * The profile summary of the user, null until it arrived. A failed or unreadable answer is shown as an error
 * toast and `onFailed` runs (the dialog closes); an answer for a user no longer shown is dropped.
 */
export function useProfileSummary(userId: string, onFailed: () => void): ProfileSummary | null {
  const [profile, setProfile] = useState<ProfileSummary | null>(null);
  const failedRef = useRef(onFailed);
  failedRef.current = onFailed;
  useEffect(() => {
    let live = true;
    setProfile(null);
    userApi.getProfileSummary<unknown>(userId).then(
      (answer) => {
        if (!live) return;
        const summary = readProfileSummary(answer);
        if (summary) setProfile(summary);
        else {
          showError(t('profile.toast.loadFailed'));
          failedRef.current();
        }
      },
      (error: unknown) => {
        if (!live) return;
        warnFailure('[members] loading a profile failed', error);
        showError(describeError(error, 'profile.toast.loadFailed'));
        failedRef.current();
      },
    );
    return () => {
      live = false;
    };
  }, [userId]);
  return profile;
}

/** The direct conversation with a person: the profile's, the friend entry's or a stored one, else a new one. */
export async function directConversationWith(profile: ProfileSummary): Promise<string> {
  const friend = useSocialStore.getState().friends.find((entry) => entry.userId === profile.userId);
  const stored = Object.values(useConversationStore.getState().summaries).find(
    (summary) => summary.type === 'direct' && summary.members.some((member) => member.userId === profile.userId),
  );
  const known = profile.directConversationId ?? friend?.directConversationId ?? stored?.id;
  if (known) return known;
  const summary = readConversationSummary(await conversationApi.createDirectConversation<unknown>(profile.userId));
  if (!summary) throw new Error('the service answered no conversation');
  useConversationStore.getState().upsertConversationSummary(summary);
  return summary.id;
}
