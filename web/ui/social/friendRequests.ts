// The friendship actions of the contact panel: send, accept, reject and withdraw a request, remove a friend.
// Each ends with the social overview fetched again and, except removing a friend, the search run again.
import { describeError } from '../../core/api/errors';
import { friendsApi } from '../../core/api/modules/friends';
import { t } from '../../core/i18n';
import { reloadFriendsOverview } from '../../core/realtime/reloads';
import { error as showError, info as showInfo, success as showSuccess } from '../../core/toast/toastStore';
import { searchAgain } from '../../core/social/userSearch';

export type FriendAction = 'send' | 'accept' | 'reject' | 'cancel' | 'remove';

/** Whom an action is about: the person, and the request for the request actions. */
export interface FriendActionTarget {
  userId: string;
  friendshipId?: string | null;
}

interface ActionRule {
  request: (target: FriendActionTarget) => Promise<void>;
  success: string;
  tone: 'success' | 'info';
  failure: string;
}

const requestId = (target: FriendActionTarget) => {
  if (!target.friendshipId) throw new Error('the request has no id');
  return target.friendshipId;
};

const RULES: Record<FriendAction, ActionRule> = {
  send: {
    request: (target) => friendsApi.sendRequest(target.userId),
    success: 'social.toast.friendRequestSent',
    tone: 'success',
    failure: 'social.friendRequestSendFailed',
  },
  accept: {
    request: (target) => friendsApi.acceptRequest(requestId(target)),
    success: 'social.toast.friendRequestAccepted',
    tone: 'success',
    failure: 'social.friendRequestAcceptFailed',
  },
  reject: {
    request: (target) => friendsApi.rejectRequest(requestId(target)),
    success: 'social.toast.friendRequestRejected',
    tone: 'info',
    failure: 'social.friendRequestRejectFailed',
  },
  cancel: {
    request: (target) => friendsApi.cancelRequest(requestId(target)),
    success: 'social.toast.friendRequestCancelled',
    tone: 'info',
    failure: 'social.friendRequestCancelFailed',
  },
  remove: {
    request: (target) => friendsApi.removeFriend(target.userId),
    success: 'social.toast.friendRemoved',
    tone: 'info',
    failure: 'social.friendRemoveFailed',
  },
};

/** The label of an action's button, at rest and while it runs. */
export const ACTION_LABELS: Record<FriendAction, { idle: string; busy: string }> = {
  send: { idle: 'social.actions.sendRequest', busy: 'social.actions.sendingRequest' },
  accept: { idle: 'social.actions.accept', busy: 'social.actions.accepting' },
  reject: { idle: 'social.actions.reject', busy: 'social.actions.rejecting' },
  cancel: { idle: 'social.actions.cancel', busy: 'social.actions.cancelling' },
  remove: { idle: 'social.actions.removeFriend', busy: 'social.actions.removingFriend' },
};

/** Runs one action; resolves whether it worked. Success and failure are shown as toasts. */
export async function runFriendAction(action: FriendAction, target: FriendActionTarget): Promise<boolean> {
  const rule = RULES[action];
  let worked = true;
  try {
    await rule.request(target);
    (rule.tone === 'success' ? showSuccess : showInfo)(t(rule.success));
  } catch (error) {
    worked = false;
    showError(describeError(error, rule.failure));
  }
  await reloadFriendsOverview();
  if (action !== 'remove') await searchAgain();
  return worked;
}
