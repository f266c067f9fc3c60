import type { HubConnection } from '@microsoft/signalr';
import { idText, isCount, isFields, textOr, textOrNull, type Fields } from '../api/fields';
import { useConversationStore } from '../conversations/conversationStore';
import { t } from '../i18n';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { readChannelMessage, readConversationMessage, readReactions } from '../messages/records';
import { normalizeChannelTagCounts, readNotification } from '../notifications/model';
import { useNotificationStore } from '../notifications/notificationStore';
import { normalizePresence } from '../presence/values';
import { useReadStateStore } from '../readState/readStateStore';
import { reloadServer } from '../servers/serverLoad';
import { useServerStore } from '../servers/serverStore';
import { currentUserId, signOut, useAuthStore } from '../session';
import { useSocialStore } from '../social/socialStore';
import { toast } from '../toast/toastStore';
import { participantFromService } from '../calls/participant';
import { applyProfileUpdate, leaveRemovedServer, receiveNotification } from './effects';
import { voiceEngine, voicePresence } from '../calls/voiceEngine';
import { reloadConversationSummary, reloadFriendsOverview } from './reloads';
import { hideTypingIndicator, showTypingIndicator } from './typing';
import { warnFailure } from '../diagnostics';

// The 33 events the service pushes over the hub, each turned into store changes, reloads or calls into the
// voice engine. A payload that lacks what an event needs (or is no record at all) is logged under
// "[realtime]" and dropped; nothing a payload holds can throw out of a handler into the connection.

/** Thrown by the payload readers below; caught by `dispatchHubEvent`, which logs and drops the event. */
class BadPayload extends Error {}

function record(payload: unknown): Fields {
  if (!isFields(payload)) throw new BadPayload('not a record');
  return payload;
}

function id(fields: Fields, name: string): string {
  const value = idText(fields[name]);
  if (value === undefined) throw new BadPayload(`no ${name}`);
  return value;
}

function flag(fields: Fields, name: string): boolean {
  const value = fields[name];
  if (typeof value !== 'boolean') throw new BadPayload(`no ${name}`);
  return value;
}

function present<T>(value: T | null, what: string): T {
  if (value === null) throw new BadPayload(what);
  return value;
}

function reactionsOf(fields: Fields): ReturnType<typeof readReactions> {
  if (!Array.isArray(fields.reactions)) throw new BadPayload('no reactions list');
  return readReactions(fields.reactions);
}

const signedInUserId = () => useAuthStore.getState().user?.id ?? null;
const servers = () => useServerStore.getState();
const channelMessages = () => useChannelMessageStore.getState();
const conversations = () => useConversationStore.getState();

function typingEntry(scopeId: string, fields: Fields) {
  return { channelId: scopeId, userId: id(fields, 'userId'), username: textOr(fields.username), displayName: textOr(fields.displayName) };
}

function voiceParticipant(fields: Fields) {
  return participantFromService({
    userId: id(fields, 'userId'),
    displayName: textOrNull(fields.displayName),
    avatarUrl: textOrNull(fields.avatarUrl),
  });
}

function onVoiceState(fields: Fields, scope: 'channel' | 'conversation'): void {
  const roomId = id(fields, scope === 'channel' ? 'channelId' : 'conversationId');
  const participant = voiceParticipant(fields);
  const voice = voicePresence();
  const live =
    scope === 'channel' ? voice.activeChannelId === roomId : voice.activeScope === 'conversation' && voice.activeConversationId === roomId;
  if (fields.action === 'joined') {
    if (scope === 'channel') voice.upsertChannelParticipant(roomId, participant);
    else voice.upsertConversationParticipant(roomId, participant);
    if (live) voice.addParticipant(participant);
  } else {
    if (scope === 'channel') voice.removeChannelParticipant(roomId, participant.userId);
    else voice.removeConversationParticipant(roomId, participant.userId);
    if (live) voice.removeParticipant(participant.userId);
  }
}

const reloadServerOf = (payload: unknown) => void reloadServer(id(record(payload), 'serverId'));

type Handler = (payload: unknown) => void;

export const HUB_EVENT_HANDLERS = {
  NewMessage(payload) {
    const message = present(readChannelMessage(record(payload)), 'no usable channel message');
    const before = channelMessages().messages.get(message.channelId);
    channelMessages().appendMessage(message);
    // A loaded list that the append left as it was already held the message.
    const known = before !== undefined && channelMessages().messages.get(message.channelId) === before;
    hideTypingIndicator(message.channelId, message.authorId);
    if (known || message.authorId === signedInUserId()) return;
    const readState = useReadStateStore.getState();
    if (readState.viewportChannelId === message.channelId && readState.viewportAtBottom) return;
    readState.incrementFromMessage(message.channelId, message.id, message.createdAt);
  },
  MessageUpdated(payload) {
    channelMessages().updateMessage(present(readChannelMessage(record(payload)), 'no usable channel message'));
  },
  MessageReactionUpdated(payload) {
    const fields = record(payload);
    channelMessages().setMessageReactions(id(fields, 'channelId'), id(fields, 'messageId'), reactionsOf(fields));
  },
  MessageDeleted(payload) {
    const fields = record(payload);
    channelMessages().deleteMessage(id(fields, 'channelId'), id(fields, 'messageId'));
  },
  TypingStarted(payload) {
    const fields = record(payload);
    const channelId = id(fields, 'channelId');
    showTypingIndicator(channelId, typingEntry(channelId, fields));
  },
  PresenceChanged(payload) {
    const fields = record(payload);
    servers().updateMemberStatus(id(fields, 'userId'), normalizePresence(fields.status));
  },
  FriendPresenceChanged(payload) {
    const fields = record(payload);
    const userId = id(fields, 'userId');
    const status = normalizePresence(fields.status);
    useSocialStore.getState().updateFriendStatus(userId, status);
    servers().updateMemberStatus(userId, status);
  },
  UserProfileUpdated(payload) {
    const fields = record(payload);
    applyProfileUpdate({
      userId: id(fields, 'userId'),
      displayName: typeof fields.displayName === 'string' ? fields.displayName : undefined,
      avatarUrl: typeof fields.avatarUrl === 'string' || fields.avatarUrl === null ? (fields.avatarUrl as string | null) : undefined,
      username: idText(fields.username),
    });
  },
  FriendshipUpdated(payload) {
    const directConversationId = isFields(payload) ? idText(payload.directConversationId) : undefined;
    void reloadFriendsOverview();
    if (directConversationId) void reloadConversationSummary(directConversationId);
  },
  FriendshipRemoved(payload) {
    useSocialStore.getState().removeFriend(id(record(payload), 'userId'));
    void reloadFriendsOverview();
  },
  UserBlockUpdated() {
    void reloadFriendsOverview();
  },
  ChannelLayoutChanged: reloadServerOf,
  ServerRolesChanged: reloadServerOf,
  ServerMembersChanged: reloadServerOf,
  ServerUpdated: reloadServerOf,
  ServerRemoved(payload) {
    leaveRemovedServer(id(record(payload), 'serverId'));
  },
  PlatformAccessRevoked() {
    void signOut().catch((error: unknown) => warnFailure('[realtime] sign-out after a revocation failed', error));
  },
  ServerMuteStateChanged(payload) {
    const fields = record(payload);
    const serverId = id(fields, 'serverId');
    const isMuted = flag(fields, 'isMuted');
    const userId = currentUserId();
    if (userId) servers().updateMemberMute(serverId, userId, isMuted);
    void voiceEngine()
      .syncServerVoiceMuteState(serverId, isMuted)
      .catch((error: unknown) => warnFailure('[realtime] voice mute sync failed', error));
  },
  VoiceChannelMoveRequested(payload) {
    const fields = record(payload);
    const fromChannelId = id(fields, 'fromChannelId');
    const toChannelId = id(fields, 'toChannelId');
    if (voicePresence().activeChannelId !== fromChannelId) return;
    void voiceEngine()
      .joinVoiceChannel(toChannelId)
      .catch((error: unknown) => {
        warnFailure('[signalr] forced voice move failed', error);
        toast.error(t('signalr.voiceMoveFailed'));
      });
  },
  ServerTextMuteStateChanged(payload) {
    const fields = record(payload);
    const serverId = id(fields, 'serverId');
    const isTextMuted = flag(fields, 'isTextMuted');
    const userId = currentUserId();
    if (userId) servers().updateMemberTextMute(serverId, userId, isTextMuted);
  },
  ServerTimeoutStateChanged(payload) {
    const fields = record(payload);
    const until = fields.timedOutUntil;
    if (until !== null && typeof until !== 'string') throw new BadPayload('no timedOutUntil');
    servers().updateMemberTimeout(id(fields, 'serverId'), id(fields, 'userId'), until || null);
  },
  ServerBanStateChanged(payload) {
    const fields = record(payload);
    const serverId = id(fields, 'serverId');
    if (fields.isActive === true && idText(fields.userId) === currentUserId()) leaveRemovedServer(serverId);
  },
  NotificationCreated(payload) {
    receiveNotification(present(readNotification(payload), 'no usable notification'));
  },
  NotificationCountsUpdated(payload) {
    const fields = record(payload);
    if (!('unreadCount' in fields) && !('channelTagCounts' in fields)) throw new BadPayload('no counts');
    useNotificationStore.getState().applyCountsSnapshot({
      unreadCount: isCount(fields.unreadCount) ? fields.unreadCount : 0,
      channelTagCounts: normalizeChannelTagCounts(fields.channelTagCounts),
    });
  },
  ConversationUpdated(payload) {
    void reloadConversationSummary(id(record(payload), 'conversationId'));
  },
  ConversationMessageCreated(payload) {
    const message = present(readConversationMessage(record(payload)), 'no usable conversation message');
    conversations().appendMessage(message);
    hideTypingIndicator(message.conversationId, message.authorId);
  },
  ConversationMessageUpdated(payload) {
    conversations().updateMessage(present(readConversationMessage(record(payload)), 'no usable conversation message'));
  },
  ConversationMessageReactionUpdated(payload) {
    const fields = record(payload);
    conversations().setConversationMessageReactions(id(fields, 'conversationId'), id(fields, 'messageId'), reactionsOf(fields));
  },
  ConversationMessageDeleted(payload) {
    const fields = record(payload);
    conversations().deleteMessage(id(fields, 'conversationId'), id(fields, 'messageId'));
  },
  ConversationTypingStarted(payload) {
    const fields = record(payload);
    const conversationId = id(fields, 'conversationId');
    showTypingIndicator(conversationId, typingEntry(conversationId, fields));
  },
  VoiceStateChanged(payload) {
    onVoiceState(record(payload), 'channel');
  },
  ConversationVoiceStateChanged(payload) {
    onVoiceState(record(payload), 'conversation');
  },
  ConversationVoicePingReceived(payload) {
    const fields = record(payload);
    const conversationId = id(fields, 'conversationId');
    if (idText(fields.actorUserId) === currentUserId()) return;
    void reloadConversationSummary(conversationId);
    void voiceEngine()
      .refreshConversationVoiceParticipants(conversationId)
      .catch((error: unknown) => warnFailure('[realtime] voice participants refresh failed', error));
    const actor = textOr(fields.actorDisplayName).trim() || t('common.unknown');
    const label = textOr(fields.conversationName).trim() || t('signalr.voicePingDefaultLabel');
    toast.info(t('signalr.voicePingInvite', { actor, label }));
  },
} satisfies Record<string, Handler>;

export type HubEventName = keyof typeof HUB_EVENT_HANDLERS;
export const HUB_EVENT_NAMES = Object.keys(HUB_EVENT_HANDLERS) as HubEventName[];

/** Runs one event's handler; a bad payload or a failing handler is logged and dropped. */
export function dispatchHubEvent(event: string, payload: unknown): void {
  const handler = (HUB_EVENT_HANDLERS as Record<string, Handler>)[event];
  if (!handler) {
    console.warn(`[realtime] dropped unknown event ${event}`);
    return;
  }
  try {
    handler(payload);
  } catch (error) {
    if (error instanceof BadPayload) console.warn(`[realtime] dropped ${event}: ${error.message}`);
    else warnFailure(`[realtime] ${event} failed`, error);
  }
}

/** Registers every event on a new connection object (before it starts). */
export function registerHubEvents(connection: HubConnection): void {
  for (const event of HUB_EVENT_NAMES) {
    connection.on(event, (payload: unknown) => {
      dispatchHubEvent(event, payload);
    });
  }
}
