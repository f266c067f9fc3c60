// What the settings dialog changes: the signed-in user's profile and avatar, direct messages from
// non-friends, blocks, and the mention preference of a server. Each operation reports its outcome with a
// toast and resolves whether it worked; the views only keep their busy flags.
import { describeError } from '../../core/api/errors';
import { friendsApi } from '../../core/api/modules/friends';
import { serverApi } from '../../core/api/modules/servers';
import { userApi } from '../../core/api/modules/users';
import { t } from '../../core/i18n';
import { reloadFriendsOverview } from '../../core/realtime/reloads';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import type { UserRecord } from '../../core/session/types';
import { error as showError, success as showSuccess } from '../../core/toast/toastStore';
import { uploadThroughSession } from '../../desktop/storageUpload';
import { warnFailure } from '../../core/diagnostics';

export const DISPLAY_NAME_MAX_LENGTH = 64;
export const AVATAR_TYPES = 'image/png,image/jpeg,image/webp';

/** Takes the profile fields of the service's answer into the session user. */
function applyUser(answer: Partial<UserRecord> | null | undefined, fields: readonly (keyof UserRecord)[]): void {
  if (!answer || typeof answer !== 'object') return;
  const changes: Partial<UserRecord> = {};
  for (const field of fields) {
    if (field in answer) (changes as Record<string, unknown>)[field] = answer[field];
  }
  useAuthStore.getState().updateUser(changes);
}

const warn = (what: string) => (error: unknown) => warnFailure(`[settings] ${what}`, error);

async function attempt(run: () => Promise<void>, failureKey: string, area: string): Promise<boolean> {
  try {
    await run();
    return true;
  } catch (error) {
    warn(area)(error);
    showError(describeError(error, failureKey));
    return false;
  }
}

/** Saves the trimmed display name; an empty one is not sent. */
export function saveDisplayName(name: string): Promise<boolean> {
  const displayName = name.trim().slice(0, DISPLAY_NAME_MAX_LENGTH);
  if (displayName === '') return Promise.resolve(false);
  return attempt(
    async () => {
      applyUser(await userApi.updateMe({ displayName }), ['displayName', 'avatarUrl']);
      showSuccess(t('settings.toast.profileUpdated'));
    },
    'settings.toast.profileUpdateFailed',
    'profile update failed',
  );
}

/** Uploads a new avatar through the storage upload step and makes it the user's. */
export function uploadAvatar(file: File): Promise<boolean> {
  return attempt(
    async () => {
      const stored = await uploadThroughSession(file, (info) => userApi.createAvatarUploadSession(info));
      applyUser(await userApi.finalizeAvatarUpload(stored.objectKey), ['avatarUrl', 'displayName']);
      showSuccess(t('settings.toast.avatarUpdated'));
    },
    'settings.toast.avatarUpdateFailed',
    'avatar upload failed',
  );
}

export function removeAvatar(): Promise<boolean> {
  return attempt(
    async () => {
      const answer = await userApi.deleteAvatar();
      useAuthStore.getState().updateUser({ avatarUrl: answer?.avatarUrl ?? null });
      showSuccess(t('settings.toast.avatarRemoved'));
    },
    'settings.toast.avatarRemoveFailed',
    'avatar removal failed',
  );
}

/** Flips whether people who are not friends may start a direct conversation. */
export function toggleDirectMessagesFromNonFriends(current: boolean): Promise<boolean> {
  const allow = !current;
  return attempt(
    async () => {
      const answer = await userApi.updateMe({ allowDirectMessagesFromNonFriends: allow });
      applyUser(answer, ['allowDirectMessagesFromNonFriends']);
      const now = answer?.allowDirectMessagesFromNonFriends ?? allow;
      showSuccess(t(now ? 'settings.toast.directMessagesEnabled' : 'settings.toast.directMessagesDisabled'));
    },
    'settings.toast.directMessagesFailed',
    'direct message preference failed',
  );
}

/** Lifts a block, then brings the social overview up to date. */
export function unblockFromSettings(userId: string): Promise<boolean> {
  return attempt(
    async () => {
      await friendsApi.unblockUser(userId);
      await reloadFriendsOverview().catch(warn('social overview reload failed'));
      showSuccess(t('settings.toast.unblockSuccess'));
    },
    'settings.toast.unblockFailed',
    'unblock failed',
  );
}

/**
 * Sets whether the user's mentions in a server notify: the store changes at once, the service's answer is
 * applied, and a failure puts the old value back.
 */
export async function setServerMentions(serverId: string, userId: string, enabled: boolean): Promise<boolean> {
  const servers = () => useServerStore.getState();
  const previous = servers().members[serverId]?.find((member) => member.userId === userId)?.mentionsEnabled ?? !enabled;
  servers().updateMemberMentionsEnabled(serverId, userId, enabled);
  try {
    const answer = await serverApi.updateOwnMentionPreference(serverId, enabled);
    if (answer && typeof answer.mentionsEnabled === 'boolean') {
      servers().updateMemberMentionsEnabled(serverId, answer.userId || userId, answer.mentionsEnabled);
    }
    return true;
  } catch (error) {
    warn('mention preference failed')(error);
    servers().updateMemberMentionsEnabled(serverId, userId, previous);
    showError(describeError(error, 'settings.toast.serverMentionsFailed'));
    return false;
  }
}
