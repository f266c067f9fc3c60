// What the member menu and the moderation dialogs do: optimistic role and mute changes that are undone on
// failure, time-outs, kicks, bans and voice moves followed by a reload of the server, the local audio
// preferences, and the message author variant's own invite and block.
import { describeError } from '../../core/api/errors';
import { friendsApi } from '../../core/api/modules/friends';
import { serverApi, type MemberTimeoutInput } from '../../core/api/modules/servers';
import { warnFailure } from '../../core/diagnostics';
import { t } from '../../core/i18n';
import { isMemberLocallyMuted, preferencesStore } from '../../core/preferences/store';
import { reloadConversationSummary, reloadFriendsOverview } from '../../core/realtime/reloads';
import { memberName } from '../../core/servers/memberGroups';
import { readMembers, type Member } from '../../core/servers/records';
import { reloadServer } from '../../core/servers/serverLoad';
import { useServerStore } from '../../core/servers/serverStore';
import { error as showError, info as showInfo, success as showSuccess } from '../../core/toast/toastStore';

type Target = Pick<Member, 'userId' | 'nickname' | 'displayName'>;

const reload = (serverId: string) => void reloadServer(serverId);

/** Runs a moderation request; on failure logs it, shows the text derived from it and rethrows. */
async function request(what: string, failedKey: string, send: () => Promise<void>): Promise<void> {
  try {
    await send();
  } catch (error) {
    warnFailure(`[members] ${what} failed`, error);
    showError(describeError(error, failedKey));
    throw error;
  }
}

/** Gives or takes one role at once in the store, then sends the full list; undone on failure. */
export async function toggleMemberRole(serverId: string, member: Member, roleId: string): Promise<void> {
  const before = member.roleIds;
  const after = before.includes(roleId) ? before.filter((id) => id !== roleId) : [...before, roleId];
  useServerStore.getState().updateMemberRoles(serverId, member.userId, after);
  try {
    await request('changing member roles', 'moderation.memberRolesUpdateFailed', () =>
      serverApi.updateMemberRoles(serverId, member.userId, after),
    );
  } catch {
    useServerStore.getState().updateMemberRoles(serverId, member.userId, before);
    reload(serverId);
  }
}

/** Flips the server mute at once and sends it; flipped back on failure. */
export async function toggleServerMute(serverId: string, member: Member): Promise<void> {
  const next = !member.isMuted;
  useServerStore.getState().updateMemberMute(serverId, member.userId, next);
  try {
    await request('changing the server mute', 'moderation.memberMuteUpdateFailed', () =>
      serverApi.updateMemberMute(serverId, member.userId, next),
    );
  } catch {
    useServerStore.getState().updateMemberMute(serverId, member.userId, !next);
    reload(serverId);
  }
}

/** Mutes or unmutes the member for this device only; `keys` name the toasts that say so. */
export function toggleLocalMute(
  serverId: string,
  member: Target,
  keys: { on: string; off: string } = { on: 'moderation.toast.localMuteEnabled', off: 'moderation.toast.localMuteDisabled' },
): void {
  const store = preferencesStore.getState();
  const muted = !isMemberLocallyMuted(store, serverId, member.userId);
  store.setMemberLocallyMuted(serverId, member.userId, muted);
  showSuccess(t(muted ? keys.on : keys.off, { name: memberName(member) }));
}

/** The same from the voice member menu of the channel list, with its own toasts. */
export function toggleLocalMuteFromVoice(serverId: string, member: Target): void {
  toggleLocalMute(serverId, member, { on: 'channelSidebar.voice.localMuted', off: 'channelSidebar.voice.localUnmuted' });
}

export async function liftTimeout(serverId: string, member: Target): Promise<void> {
  await request('clearing a timeout', 'moderation.timeoutLiftFailed', () => serverApi.clearMemberTimeout(serverId, member.userId));
  showSuccess(t('moderation.toast.timeoutCleared', { name: memberName(member) }));
  reload(serverId);
}

/** The dialogs' requests: success and failure both reload the server; a failure rejects (the dialog stays). */
async function moderate(serverId: string, what: string, failedKey: string, send: () => Promise<void>, doneText: string): Promise<void> {
  try {
    await request(what, failedKey, send);
  } finally {
    reload(serverId);
  }
  showSuccess(doneText);
}

export const kickMember = (serverId: string, member: Target) =>
  moderate(
    serverId,
    'removing a member',
    'moderation.memberKickFailed',
    () => serverApi.kickMember(serverId, member.userId),
    t('moderation.toast.kickSuccess', { name: memberName(member) }),
  );

export const applyTimeout = (serverId: string, member: Target, input: MemberTimeoutInput) =>
  moderate(
    serverId,
    'applying a timeout',
    'moderation.timeoutApplyFailed',
    () => serverApi.applyMemberTimeout(serverId, member.userId, input),
    t('moderation.toast.timeoutApplied', { name: memberName(member) }),
  );

export const banMember = (serverId: string, member: Target, reason: string) =>
  moderate(
    serverId,
    'banning a member',
    'moderation.banApplyFailed',
    () => serverApi.applyMemberBan(serverId, member.userId, reason.trim() || null),
    t('moderation.toast.banApplied', { name: memberName(member) }),
  );

export async function moveMember(serverId: string, member: Target, channelId: string): Promise<void> {
  await request('moving a member', 'moderation.moveMemberFailed', () =>
    serverApi.moveMemberVoiceChannel(serverId, member.userId, channelId),
  );
}

// ---- the message author variant ------------------------------------------------------------------

/** A person as the invite and block steps name them. */
export interface PersonName {
  userId: string;
  displayName: string;
  username: string;
}

const personName = (person: PersonName) => person.displayName || person.username;

/**
 * Sends a person a direct invite to a server without leaving the server workspace: a person already there
 * gets an info toast instead. Resolves whether the invite went out; a failure is shown.
 */
export async function sendInviteInPlace(serverId: string, person: PersonName): Promise<boolean> {
  const server = useServerStore.getState().servers.find((entry) => entry.id === serverId);
  const names = { name: personName(person), server: server?.name ?? '' };
  try {
    let members = useServerStore.getState().members[serverId];
    if (!members) {
      members = readMembers(await serverApi.getMembers<unknown>(serverId));
      useServerStore.getState().setMembers(serverId, members);
    }
    if (members.some((member) => member.userId === person.userId)) {
      showInfo(t('moderation.toast.inviteAlreadyMember', names));
      return false;
    }
    const sent = await serverApi.sendDirectInvite(serverId, person.userId);
    await reloadConversationSummary(sent.conversationId).catch((error: unknown) =>
      warnFailure('[members] loading the invite conversation failed', error),
    );
    showSuccess(t('moderation.toast.inviteSent', names));
    return true;
  } catch (error) {
    warnFailure('[members] sending an invite failed', error);
    showError(describeError(error, 'social.serverInviteSendFailed'));
    return false;
  }
}

/** Blocks or unblocks a person, then refreshes the social overview; resolves whether it worked. */
export async function changeBlockInPlace(person: PersonName, block: boolean): Promise<boolean> {
  try {
    await (block ? friendsApi.blockUser(person.userId) : friendsApi.unblockUser(person.userId));
  } catch (error) {
    warnFailure('[members] changing a block failed', error);
    showError(describeError(error, block ? 'social.userBlockFailed' : 'social.userUnblockFailed'));
    return false;
  }
  await reloadFriendsOverview().catch((error: unknown) => warnFailure('[members] reloading the friends overview failed', error));
  showSuccess(t(block ? 'moderation.toast.userBlocked' : 'moderation.toast.userUnblocked', { name: personName(person) }));
  return true;
}
