import { useConversationStore } from '../conversations/conversationStore';
import type { AuthorProfile } from '../messages/histories';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import type { NotificationRecord } from '../notifications/model';
import { useNotificationStore } from '../notifications/notificationStore';
import { markNotificationsReadQuietly } from '../notifications/readMarks';
import { useServerStore, type MemberProfileChanges } from '../servers/serverStore';
import { currentUserId, useAuthStore } from '../session';
import type { UserProfileChanges } from '../social/socialStore';
import { useSocialStore } from '../social/socialStore';
import { leaveChannel, leaveServer } from './hub';
import { realtimeLinks } from './links';
import { voiceEngine, voicePresence } from '../calls/voiceEngine';
import { reloadFriendsOverview } from './reloads';
import { warnFailure } from '../diagnostics';

// The larger effects of hub events: a profile change that reaches every store, a server the service took
// away, and a new notification.

/** The new profile of a user; a field absent from the event is left as it is everywhere. */
export interface ProfileUpdate {
  userId: string;
  displayName?: string;
  avatarUrl?: string | null;
  username?: string;
}

export function applyProfileUpdate(update: ProfileUpdate): void {
  const { userId, displayName, avatarUrl, username } = update;
  const has = (field: keyof ProfileUpdate) => update[field] !== undefined;

  if (userId === currentUserId()) {
    const own: Record<string, unknown> = {};
    if (has('displayName')) own.displayName = displayName;
    if (has('avatarUrl')) own.avatarUrl = avatarUrl;
    if (has('username')) own.username = username;
    useAuthStore.getState().updateUser(own);
  }

  const member: MemberProfileChanges = {};
  const author: AuthorProfile = {};
  if (has('displayName')) {
    member.displayName = displayName;
    author.authorDisplayName = displayName;
  }
  if (has('avatarUrl')) {
    member.avatarUrl = avatarUrl;
    author.authorAvatarUrl = avatarUrl;
  }
  if (has('username')) {
    member.username = username;
    author.authorUsername = username;
  }
  useServerStore.getState().updateMemberProfile(userId, member);
  useChannelMessageStore.getState().updateAuthorProfile(userId, author);
  // A friend takes the avatar as given (null clears it): without one in the event the friend keeps theirs.
  const friendAvatar = useSocialStore.getState().friends.find((friend) => friend.userId === userId)?.avatarUrl ?? null;
  const social: UserProfileChanges = { displayName: displayName ?? null, avatarUrl: has('avatarUrl') ? (avatarUrl ?? null) : friendAvatar };
  if (has('username')) social.username = username;
  if (has('displayName') || has('avatarUrl') || has('username')) useSocialStore.getState().updateUserProfile(userId, social);
  useConversationStore.getState().updateUserProfile(userId, author);
  const voice: { displayName?: string; avatarUrl?: string | null } = {};
  if (has('displayName')) voice.displayName = displayName;
  if (has('avatarUrl')) voice.avatarUrl = avatarUrl;
  voicePresence().updateUserProfile(userId, voice);
}

const quietly = (what: string, run: Promise<unknown> | undefined) =>
  void run?.catch((error: unknown) => warnFailure(`[realtime] ${what} failed`, error));

/** The service took the server away (removal, kick, ban, deletion): leave its voice room and groups, forget it. */
export function leaveRemovedServer(serverId: string): void {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((channel) => channel.id));
  const voiceChannelId = voicePresence().activeChannelId;
  if (voiceChannelId && channelIds.has(voiceChannelId)) quietly('leaving the voice room', voiceEngine().leaveVoiceChannel());
  if (servers.activeChannelId && channelIds.has(servers.activeChannelId))
    quietly('leaving the channel group', leaveChannel(servers.activeChannelId));
  quietly('leaving the server group', leaveServer(serverId));
  useServerStore.getState().removeServer(serverId);
}

/** A notification the service just created for the user. */
export function receiveNotification(notification: NotificationRecord): void {
  if (notification.actorId && notification.actorId === currentUserId()) return;
  const notifications = useNotificationStore.getState();
  const { id, channelId, conversationId, isRead } = notification;
  // About the channel or conversation on screen: read at once, never listed.
  if (channelId && channelId === useServerStore.getState().activeChannelId && !isRead) {
    notifications.markNotificationAsRead(id);
    markNotificationsReadQuietly({ notificationIds: [id] });
    return;
  }
  if (conversationId && conversationId === useConversationStore.getState().activeConversationId && !isRead) {
    notifications.markConversationNotificationsAsRead(conversationId);
    markNotificationsReadQuietly({ notificationIds: [id] });
    return;
  }
  notifications.upsertNotification(notification);
  if (notification.type === 'friendRequest' || notification.type === 'friendAccepted' || notification.friendshipId) {
    void reloadFriendsOverview();
  }
  const show = realtimeLinks().showDesktopNotification;
  if (show) {
    try {
      quietly('the desktop notification', Promise.resolve(show(notification)));
    } catch (error) {
      warnFailure('[realtime] the desktop notification failed', error);
    }
  }
}
